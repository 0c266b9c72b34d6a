#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlo::desktop {

// The core's texts are UTF-8; Qt's are QString.
inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toStdString(const QString& text) { return text.toStdString(); }
inline std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// A menu title as the core compares it: without the mnemonic markers ("&Copy" is "Copy",
// "&&" stands for one "&").
QString withoutMnemonic(const QString& title);

}  // namespace tavlo::desktop
