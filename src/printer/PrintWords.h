#pragma once

// The wording of a text of the print path for who reads it: the clerk, in
// the interface language, or the operation record (tb_logs), which keeps
// it as the Chinese source like every other text the program stores (what
// it stores is the same in every language).

#include <QString>

enum class Wording { Clerk, Record };

// A source text of the translation context in that wording: translated,
// or as it stands; %n is the count n (of a text with plural forms).
QString said(Wording wording, const char *context, const char *source, int n = -1);
