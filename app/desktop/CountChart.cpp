/*
 * Draws one row per bar, with the name on the left, then the bar, then the count just after the
 * bar's end. sizeHint and paintEvent share lineHeight and nameWidth, so the space asked for
 * follows the same font and names as the drawing.
 */
#include "CountChart.h"

#include <QPainter>

#include "QtText.h"
#include "platform/NumberFormat.h"

namespace tavlo::desktop {
namespace {

constexpr int kMargin = 4;
constexpr int kBarWidth = 160;  // the longest bar
constexpr int kCountWidth = 70;

}  // namespace

CountChart::CountChart(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

void CountChart::setBars(std::vector<CountBar> bars) {
  m_bars = std::move(bars);
  QStringList lines;
  for (const CountBar& bar : m_bars) lines << toQString(bar.name + " " + formatLong(bar.count));
  // Painted text cannot be read by a screen reader, so the same names and counts are given as a
  // description.
  setAccessibleDescription(lines.join(", "));
  // The hint depends on the number of bars and the widest name, so the layout must ask again;
  // update alone would only repaint at the old size.
  updateGeometry();
  update();
}

int CountChart::lineHeight() const { return fontMetrics().height() + 4; }

int CountChart::nameWidth() const {
  int widest = 0;
  for (const CountBar& bar : m_bars) widest = qMax(widest, fontMetrics().horizontalAdvance(toQString(bar.name)));
  return widest;
}

QSize CountChart::sizeHint() const {
  return {2 * kMargin + nameWidth() + kMargin + kBarWidth + kMargin + kCountWidth,
          2 * kMargin + lineHeight() * static_cast<int>(m_bars.size())};
}

void CountChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int names = nameWidth();
  const int barLeft = kMargin + names + kMargin;
  // Bars take the width left over by names and counts, but at least 20 pixels, so they stay
  // visible in a narrow widget.
  const int barRoom = qMax(20, width() - barLeft - kMargin - kCountWidth);
  int top = kMargin;
  for (const CountBar& bar : m_bars) {
    const QRect line(kMargin, top, width() - 2 * kMargin, lineHeight());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(line.left(), top, names, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     toQString(bar.name));
    // Adding 0.5 before the cast rounds to the nearest pixel: 0.333 of 200 is 66.6, which becomes
    // 67.
    const int length = static_cast<int>(bar.fraction * barRoom + 0.5);
    painter.fillRect(QRect(barLeft, top + 3, length, line.height() - 6), QColor(0x3a, 0x6e, 0xc4));
    painter.drawText(QRect(barLeft + length + kMargin, top, kCountWidth, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, toQString(formatLong(bar.count)));
    top += lineHeight();
  }
}

}  // namespace tavlo::desktop
