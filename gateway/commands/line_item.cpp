/*
 * Passes a line item unchanged to the store's own writer.
 */
#include "gateway/commands/line_item.h"

#include "store/db.h"

void insertLineItem(Db& db, const LineItem& item) { store::LineItems(db).insert(item); }
