#pragma once
#include "store/tables/line_items.h"

class Db;

// Line items are written by the one writer in their home (store::LineItems::insert); commands
// build a LineItem and hand it over here.
using LineItem = store::LineItem;

void insertLineItem(Db& db, const LineItem& item);
