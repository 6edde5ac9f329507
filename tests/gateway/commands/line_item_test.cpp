#include "store/tables/line_items.h"

#include <gtest/gtest.h>

#include "store/vocabulary/line_items.h"
#include "tests/support/temp_parlour.h"

// Readers outside the gateway compare columns with '' (a null matches neither = '' nor <> ''),
// so a text field the command leaves unset is stored as the empty text; a date-time stays null.
TEST(LineItem, UnsetTextFieldsAreStoredAsEmptyTextAndTheLineAsNormalCharge) {
  TempParlour p;
  store::LineItem line;
  line.bill = QStringLiteral("100001");
  line.itemId = QStringLiteral("G01");
  store::LineItems(*p.db).insert(line);

  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_xfclient where fygid = '' and fygname = '' "
                                       "and fld = '' and fsdstate = '' and fxdid = '' and ftxygid = '' "
                                       "and fdatetime is null and fnote = '' and fxfnote = '' and fsex = ''")),
            QStringLiteral("1"));
  EXPECT_EQ(p.db->value(QStringLiteral("select fstate from zy_xfclient where fxfdid = ?"), {line.bill}),
            store::line_state::kNormalCharge);
}
