/*
 * Checks typed texts against GBK before the caller saves or sends them: gbkRefusal builds the
 * message, and onlyGbk shows it, moves the focus and returns the verdict.
 */
#include "common/gbk_fields.h"

#include <QWidget>

#include "store/gbk.h"

namespace common {

QString gbkRefusal(const QList<TypedText>& fields) {
  QStringList lines;
  for (const TypedText& f : fields) {
    const QStringList lost = store::gbk::unencodable(f.text);
    if (!lost.isEmpty()) lines << f.label + lost.join(QLatin1Char(' '));
  }
  if (lines.isEmpty()) return {};
  return QStringLiteral(
             "以下字符无法保存或发送（短信网关和配置文件使用 GBK "
             "编码）：\n%1\n请删除这些字符后再试。本次没有保存任何内容。")
      .arg(lines.join(QLatin1Char('\n')));
}

bool onlyGbk(Operator& op, const QString& caption, const QList<TypedText>& fields) {
  const QString refusal = gbkRefusal(fields);
  if (refusal.isEmpty()) return true;
  op.inform(caption, refusal, Operator::Icon::Warning);
  // A refused field without a widget is passed over, so the focus goes to the first one that has a
  // widget.
  for (const TypedText& f : fields)
    if (f.field && !store::gbk::unencodable(f.text).isEmpty()) {
      f.field->setFocus();
      break;
    }
  return false;
}

}  // namespace common
