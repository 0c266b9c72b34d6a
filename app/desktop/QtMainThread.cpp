/*
 * Hands actions to Qt's event loop; even one posted from the main thread itself runs later, not
 * inside post().
 */
#include "QtMainThread.h"

#include <QMetaObject>
#include <QThread>

namespace tavlo::desktop {

void QtMainThread::post(std::function<void()> action) {
  QMetaObject::invokeMethod(&m_receiver, std::move(action), Qt::QueuedConnection);
}

bool QtMainThread::isCurrent() const { return QThread::currentThread() == m_receiver.thread(); }

}  // namespace tavlo::desktop
