#include "sms/desk/desk_ui.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSignalBlocker>

#include "common/error_text.h"
#include "common/log.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/message_desk.h"
#include "sms/service/gateway_client.h"
#include "store/db.h"

namespace sms {

namespace deskui {

QString plainCaption() { return QStringLiteral("信息发送平台"); }

QString errorText(const std::exception& e, int written) {
  if (const auto* g = dynamic_cast<const GatewayFailure*>(&e)) {
    switch (g->kind()) {
      case GatewayFailure::NotReached: return QStringLiteral("无法连接短信网关，请检查网络和网关地址设置。");
      case GatewayFailure::BadStatus: return QStringLiteral("短信网关拒绝了这次请求。");
      case GatewayFailure::Unanswered: break;
    }
    // Reached for an unanswered request, the one kind that leaves the switch by break.
    return QStringLiteral("短信网关没有给出完整的回答。");
  }
  const auto* db = dynamic_cast<const store::DbError*>(&e);
  // Only a busy database after at least one written batch gets this text, because the operator
  // must know which rows are already queued before trying again. With nothing written the general
  // text is enough.
  if (written > 0 && db && db->busy())
    return QStringLiteral(
               "数据库正忙（另一个程序正在使用），等待后仍未轮到。已排入的 %1 条保留，其余没有写入。请稍后再试。")
        .arg(written);
  return common::operatorText(e);
}

void showError(common::Operator& op, const QString& where, const std::exception& e, int written) {
  qCWarning(lcTextpost).noquote() << where << ":" << QString::fromUtf8(e.what());
  op.inform(deskword::kCaption, errorText(e, written), common::Operator::Icon::Stop);
}

namespace {

class DigitFilter : public QObject {
 public:
  // The filter is a child of the edit and is deleted with it. It keeps only a reference to the
  // operator object, which must therefore outlive the edit.
  DigitFilter(QLineEdit* edit, common::Operator& op, int maxLength, QString tooLong)
      : QObject(edit), op_(op), maxLength_(maxLength), tooLong_(std::move(tooLong)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text (arrows, Home, Delete), shortcuts (Ctrl+A/C/V/X/Z) and control keys are not
    // typed characters; what a paste brings goes through keepDigits.
    if (key->text().isEmpty() || key->key() == Qt::Key_Backspace) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if (key->text().at(0).category() == QChar::Other_Control) return false;
    auto* edit = static_cast<QLineEdit*>(watched);
    // A limit of 0 means no limit, so a length no typed entry will reach is passed instead.
    const PhoneKey verdict = phoneKey(edit->text().size(), key->text(), maxLength_ > 0 ? maxLength_ : 1 << 30);
    if (verdict == PhoneKey::Accept) return false;
    if (verdict == PhoneKey::TooLong) op_.inform(deskword::kCaption, tooLong_);
    // Returning true swallows the key before the edit sees it; the false returns above let it
    // through.
    return true;
  }

 private:
  common::Operator& op_;
  int maxLength_;
  QString tooLong_;
};

class EntryRefill : public QObject {
 public:
  EntryRefill(QComboBox* box, std::function<QStringList()> items, common::Operator& op, QString where)
      : QObject(box), items_(std::move(items)), op_(op), where_(std::move(where)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn) return false;
    // The list closing gives the focus back to the box while the chosen item is still being taken.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    // Caught here because an exception must not travel out of an event handler into Qt's event
    // loop. The focus event is passed on even when the read fails.
    try {
      replaceItems(static_cast<QComboBox*>(watched), items_());
    } catch (const std::exception& e) {
      showError(op_, where_, e);
    }
    return false;
  }

 private:
  std::function<QStringList()> items_;
  common::Operator& op_;
  QString where_;
};

}  // namespace

void refillOnEntry(QComboBox* box, std::function<QStringList()> items, common::Operator& op, const QString& where) {
  box->installEventFilter(new EntryRefill(box, std::move(items), op, where));
}

void replaceItems(QComboBox* box, const QStringList& items) {
  QStringList now;
  for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
  if (now == items) return;
  // clear() and addItems() would otherwise report text changes, and a listener could take them for
  // a choice made by the operator.
  const QSignalBlocker block(box);
  const QString text = box->currentText();
  // Text typed over a chosen item no longer equals it and counts as free text. A chosen "A" is
  // found again at its new place in the new items; if it is missing there, or the text was typed,
  // the box keeps the text with no item selected.
  const bool chosen = box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text;
  box->clear();
  box->addItems(items);
  const int at = chosen ? box->findText(text, Qt::MatchExactly) : -1;
  box->setCurrentIndex(at);
  // Setting the index to -1 empties the edit field, so the text is put back last.
  if (at < 0) box->setEditText(text);
}

void acceptDigitsOnly(QLineEdit* edit, common::Operator& op, int maxLength, const QString& tooLong) {
  edit->installEventFilter(new DigitFilter(edit, op, maxLength, tooLong));
  // A paste (menu, Ctrl+V, middle button) or a drop: its characters go through the same filter.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, &op, maxLength, tooLong](const QString& text) {
    // With a limit of 3, a pasted "1a234" is reduced to "1234", then cut to "123", and the message
    // is shown. setText() does not emit textEdited, so the correction does not call this handler
    // again.
    QString digits;
    for (const QChar c : text)
      if (phoneKey(0, QString(c), 1) == PhoneKey::Accept) digits += c;
    const bool tooMany = maxLength > 0 && digits.size() > maxLength;
    if (tooMany) digits.truncate(maxLength);
    if (digits != text) edit->setText(digits);
    if (tooMany && !tooLong.isEmpty()) op.inform(deskword::kCaption, tooLong);
  });
}

WorkProgress::WorkProgress(QWidget* parent, QString label) : parent_(parent), label_(std::move(label)) {}

// Defined here because destroying the unique_ptr needs the complete QProgressDialog, which the
// header only forward-declares.
WorkProgress::~WorkProgress() = default;

Progress WorkProgress::callback() {
  // The callback refers to this object, so it must not be called after the WorkProgress is gone.
  return [this](int done, int total) {
    // Work that is finished at its first report opens no window. With 250 rows in batches of 100
    // it opens at 100 and then moves to 200 and 250.
    if (!dialog_ && done < total) {
      // The null button text leaves out the cancel button.
      dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, total, parent_);
      dialog_->setObjectName(QStringLiteral("WorkProgress"));
      dialog_->setWindowTitle(plainCaption());
      dialog_->setWindowModality(Qt::WindowModal);
      // Without this Qt would hold the window back until it expects the work to take some seconds.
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

QPlainTextEdit* newMemo(QWidget* parent, const QString& text) {
  auto* memo = new QPlainTextEdit(text, parent);
  memo->setTabChangesFocus(true);
  return memo;
}

}  // namespace deskui

}  // namespace sms
