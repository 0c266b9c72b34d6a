#include "TavloApplication.h"

#include <QIcon>
#include <clocale>

namespace tavlo::desktop {

TavloApplication::TavloApplication(int& argc, char** argv) : QApplication(argc, argv) {
  std::setlocale(LC_NUMERIC, "C");
  setApplicationName("tavlo");
  setApplicationDisplayName("Tavlo");
  setDesktopFileName("tavlo");
  // The installed theme icon, else the one built in.
  setWindowIcon(QIcon::fromTheme("tavlo", QIcon(":/icons/tavlo.png")));
  setQuitOnLastWindowClosed(false);
}

}  // namespace tavlo::desktop
