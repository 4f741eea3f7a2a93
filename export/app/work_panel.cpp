/*
 * Shows a running job's shared WorkProgress as a line of text and a stop button. No timer runs
 * here, so the count moves only when Update is called. The progress is held by reference and must
 * outlive the panel.
 */
#include "export/app/work_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace dabrix {

CWorkPanel::CWorkPanel(LongWork kind, const QString& file, WorkProgress& progress, QWidget* parent)
    : QWidget(parent), kind_(kind), file_(file), progress_(progress), text_(new QLabel(this)),
      cancel_(new QPushButton(QString::fromUtf8("取消"), this)) {
  setObjectName(QStringLiteral("work"));
  // A blank or Enter typed into the window never presses it.
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancel_->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_, 1);
  layout->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &CWorkPanel::Stop);
  Update();
}

QString CWorkPanel::Said() const {
  const QString rows = QLocale::c().toString(static_cast<qulonglong>(progress_.rows.load()));
  if (progress_.stopped()) return QString::fromUtf8("正在停止… (已讀 %1 筆)").arg(rows);
  // Both values go in with one arg call, so a file named "a%2.csv" keeps its "%2".
  if (kind_ == LongWork::kExport) return QString::fromUtf8("正在匯出到 %1: 已讀 %2 筆").arg(file_, rows);
  return QString::fromUtf8("正在執行查詢: 已讀 %1 筆").arg(rows);
}

void CWorkPanel::Update() {
  text_->setText(Said());
  cancel_->setEnabled(!progress_.stopped());
}

void CWorkPanel::Stop() {
  // Set before Update, which reads the progress again.
  progress_.stop = true;
  Update();
}

}  // namespace dabrix
