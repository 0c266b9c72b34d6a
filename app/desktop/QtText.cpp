/*
 * Turns a menu title into its plain text in one pass.
 */
#include "QtText.h"

namespace tavlo::desktop {

QString withoutMnemonic(const QString& title) {
  QString plain;
  plain.reserve(title.size());
  for (qsizetype i = 0; i < title.size(); ++i) {
    // Skipping the marker copies the next character as it is: "A&&B" gives "A&B". An "&" at the
    // very end stays.
    if (title[i] == u'&' && i + 1 < title.size()) ++i;
    plain += title[i];
  }
  return plain;
}

}  // namespace tavlo::desktop
