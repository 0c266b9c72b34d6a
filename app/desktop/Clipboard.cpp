#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavlo::desktop {

void putPlainTextOnClipboard(std::string_view text) {
  auto* data = new QMimeData;
  // The bytes as they are: the report's texts are written unchanged.
  data->setData("text/plain", QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace tavlo::desktop
