#pragma once

#include "DatabaseOperator.h"

// The delivery page's fourteen numbers (DatabaseOperator::OrderCounters)
// number by number, and the change one check mark makes to them (implemented
// in DatabaseOperator_DeliveryTabs.cpp, beside the full count).

DatabaseOperator::OrderCounters &operator+=(DatabaseOperator::OrderCounters &to,
                                            const DatabaseOperator::OrderCounters &change);
DatabaseOperator::OrderCounters operator-(const DatabaseOperator::OrderCounters &a,
                                          const DatabaseOperator::OrderCounters &b);
bool operator==(const DatabaseOperator::OrderCounters &a, const DatabaseOperator::OrderCounters &b);

namespace DeliveryCounters {

// Marks (checked) or unmarks the order of seqId and gives, in change, what
// the numbers of DatabaseOperator::orderCounters gain by it: its row after
// the change minus its row before, read from that row alone, never a pass
// over the table. False (change untouched) when a statement fails.
[[nodiscard]] bool checkOrder(DatabaseOperator &db, int seqId, bool checked,
                DatabaseOperator::OrderCounters &change);

} // namespace DeliveryCounters
