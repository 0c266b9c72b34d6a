/*
 * Starts the desktop program, creating the application object first because the rest relies on it,
 * and passes on the arguments without the program name.
 */
#include <QStringList>

#include "AppDelegate.h"
#include "QtMainThread.h"
#include "QtText.h"
#include "TavloApplication.h"
#include "catalogue/CatalogueReader.h"

int main(int argc, char** argv) {
  using namespace tavlo::desktop;
  TavloApplication application(argc, argv);
  QtMainThread mainThread;
  AppDelegate delegate(mainThread, tavlo::defaultCataloguePath(toPath(QCoreApplication::applicationDirPath())));
  delegate.start(QCoreApplication::arguments().mid(1));
  return QCoreApplication::exec();
}
