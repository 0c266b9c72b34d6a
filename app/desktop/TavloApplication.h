#pragma once

#include <QApplication>

namespace tavlo::desktop {

// The application object. Qt adopts the system locale for the C library when it is made;
// the numeric part is set back to "C" at once, so that exports write "12.5" on every desktop.
// Windows are closed by the application delegate, which decides when to quit.
class TavloApplication final : public QApplication {
  Q_OBJECT

 public:
  TavloApplication(int& argc, char** argv);
};

}  // namespace tavlo::desktop
