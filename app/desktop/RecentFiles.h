#pragma once

#include <QString>
#include <QStringList>

namespace tavlo::desktop {

// The files opened last, newest first, kept in their own file beside the preferences
// ($XDG_CONFIG_HOME/tavlo/recent-files.ini) so that the preferences hold only their own keys.
class RecentFiles {
 public:
  static constexpr int kMaximum = 10;

  RecentFiles();  // the file of the current configuration folder
  explicit RecentFiles(QString file) : m_file(std::move(file)) {}

  // The files, newest first, leaving out those that no longer exist.
  QStringList files() const;
  // Puts `path` (made absolute) at the front.
  void add(const QString& path);
  void clear();

 private:
  QStringList stored() const;
  void store(const QStringList& files);

  QString m_file;
};

}  // namespace tavlo::desktop
