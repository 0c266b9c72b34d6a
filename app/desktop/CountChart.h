#pragma once

#include <QWidget>
#include <vector>

#include "ui/ResultDetail.h"

namespace tavlo::desktop {

// A patient's counts per entry of a domain, drawn as horizontal bars whose lengths the core
// computed: a name, a bar and the count on each line.
class CountChart final : public QWidget {
  Q_OBJECT

 public:
  explicit CountChart(QWidget* parent = nullptr);

  void setBars(std::vector<CountBar> bars);
  const std::vector<CountBar>& bars() const { return m_bars; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lineHeight() const;
  int nameWidth() const;

  std::vector<CountBar> m_bars;
};

}  // namespace tavlo::desktop
