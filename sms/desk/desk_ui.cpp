#include "sms/desk/desk_ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>

#include "common/log.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/message_desk.h"

namespace deskui {

QString plainCaption() { return QStringLiteral("信息发送平台"); }

void showError(common::Operator& op, const QString& where, const std::exception& e) {
  const QString text = QString::fromUtf8(e.what());
  qCWarning(lcTextpost).noquote() << where << ":" << text;
  op.inform(deskword::kCaption, text, common::Operator::Icon::Stop);
}

namespace {

class DigitFilter : public QObject {
 public:
  DigitFilter(QLineEdit* edit, common::Operator& op, int maxLength, QString tooLong)
      : QObject(edit), op_(op), maxLength_(maxLength), tooLong_(std::move(tooLong)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text (arrows, Home, Delete, shortcuts) are not typed characters.
    if (key->text().isEmpty() || key->key() == Qt::Key_Backspace) return false;
    auto* edit = static_cast<QLineEdit*>(watched);
    const PhoneKey verdict = phoneKey(edit->text().size(), key->text(), maxLength_ > 0 ? maxLength_ : 1 << 30);
    if (verdict == PhoneKey::Accept) return false;
    if (verdict == PhoneKey::TooLong) op_.inform(deskword::kCaption, tooLong_);
    return true;
  }

 private:
  common::Operator& op_;
  int maxLength_;
  QString tooLong_;
};

}  // namespace

void acceptDigitsOnly(QLineEdit* edit, common::Operator& op, int maxLength, const QString& tooLong) {
  edit->installEventFilter(new DigitFilter(edit, op, maxLength, tooLong));
}

WorkProgress::WorkProgress(QWidget* parent, QString label) : parent_(parent), label_(std::move(label)) {}

WorkProgress::~WorkProgress() = default;

Progress WorkProgress::callback() {
  return [this](int done, int total) {
    if (!dialog_ && done < total) {
      dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, total, parent_);
      dialog_->setObjectName(QStringLiteral("WorkProgress"));
      dialog_->setWindowModality(Qt::WindowModal);
      dialog_->setMinimumDuration(0);
      dialog_->setAutoClose(true);
    }
    if (dialog_) {
      dialog_->setMaximum(total);
      dialog_->setValue(done);
    }
    QCoreApplication::processEvents();
  };
}

}  // namespace deskui
