/*
 * Reads Qt Linguist catalogues into flat lists of messages and tests those lists with functions
 * that return one line for each fault, so an empty list means a pass. The same functions serve
 * twice: small tables of texts show that they find what they should, and other tests apply them to
 * the committed catalogues. Some tests also run lupdate, lconvert and a Python script on copies in
 * temporary folders and compare the results with the committed files. The word list and the
 * glossary are read from the translations folder, so a change there changes what the tests accept.
 * Because an empty input has no faults, many tests check the size of what they read before they
 * trust an empty result.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

// The translation catalogues against the program's texts: every text of the
// sources has a finished, non-empty translation in both catalogues with the
// same placeholders, the 中文繁体 catalogue is exactly what OpenCC makes of
// the sources (scripts/update-translations) and holds none of the words of
// translations/taiwan-words.txt (mainland words, wrong conversions).
namespace {

// One message element of a catalogue, filled by readCatalogue. The defaults describe a message
// without a translation element: not finished and without forms, which faults() reports as not
// translated.
struct Message
{
    QString context;
    QString source;
    QString comment;
    // Set when the message has numerus="yes". It decides where the translation text is read from,
    // and whether countFaults() treats the first form as the singular.
    bool numerus = false;
    bool finished = false;
    QStringList forms; // the translation, or its plural forms

    // Identifies a text by what the program asks for, not by its translation, so two catalogues
    // can be compared for missing and obsolete texts. The control character 4 keeps the parts
    // apart: "ab" + "c" and "a" + "bc" get different keys. describe() turns it into " | " for
    // reading.
    QString key() const { return context + QChar(4) + source + QChar(4) + comment; }
};

// Walks the XML once and relies on the order of a catalogue: the context's name comes before its
// messages, and a translation before its plural forms. On malformed XML the messages closed so far
// are returned and *error is set. On success *error is left untouched, so callers pass in an empty
// string.
QList<Message> readCatalogue(const QByteArray &xml, QString *error = nullptr)
{
    QList<Message> messages;
    QXmlStreamReader reader(xml);
    QString context;
    Message current;
    // atEnd() is also true after a parse error, so malformed XML ends the loop instead of
    // repeating it.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("name")) {
                context = reader.readElementText();
            } else if (name == QLatin1String("message")) {
                // Starting from a fresh Message keeps the comment and forms of the previous
                // message from leaking into one that has none.
                current = Message();
                current.context = context;
                current.numerus = reader.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                current.source = reader.readElementText();
            } else if (name == QLatin1String("comment")) {
                current.comment = reader.readElementText();
            } else if (name == QLatin1String("translation")) {
                const auto type = reader.attributes().value(QLatin1String("type"));
                // A finished translation has no type attribute. Any value there, such as
                // "unfinished", makes the message count as not finished, even if it holds text.
                current.finished = type.isEmpty();
                // In a message with plural forms the translation element holds numerusform
                // children, and readElementText() raises an error on child elements. Such a
                // translation is left alone here, and the loop reaches its forms one by one.
                if (!current.numerus)
                    current.forms << reader.readElementText();
            } else if (name == QLatin1String("numerusform")) {
                current.forms << reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("message")) {
            // A message joins the list at its end tag, when its parts have been read. One cut off
            // by a parse error is dropped.
            messages << current;
        }
    }
    if (error && reader.hasError())
        *error = reader.errorString();
    return messages;
}

// %1..%99 (also %L1) and %n, as a sorted list: a text may use one twice.
QStringList placeholders(const QString &text)
{
    // The group captures what follows % and the optional L, so %L1 and %1 both give "1" and count
    // as the same placeholder. At most two digits are taken, as QString::arg() does: %123 gives
    // "12".
    static const QRegularExpression marker(QStringLiteral("%L?(\\d{1,2}|n)"));
    QStringList found;
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    // Without duplicates and in sorted order, two lists are equal when the same placeholders
    // occur, whatever their order or number. "%2 pages, page %1" and "第%1页，共%2页" both give 1, 2.
    // The order is that of strings, "10" before "2", which does no harm because both sides are
    // sorted alike.
    found.removeDuplicates();
    std::sort(found.begin(), found.end());
    return found;
}

// Mnemonic markers: an "&" that is not half of "&&".
int mnemonics(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // Skips the second half of a pair, so "Print && Ship" counts 0 and "&&&" counts 1. The
        // bounds check comes first, so an "&" at the very end is counted without reading past the
        // text.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
            ++i;
        else
            ++count;
    }
    return count;
}

// What is wrong with one catalogue: one line per fault.
QStringList faults(const QList<Message> &messages)
{
    // An unfinished message gives one fault and is not looked at further. Otherwise each form
    // gives at most one, the first that applies in the chain below, which lets faultsAreFound()
    // ask for exactly one fault.
    QStringList found;
    for (const Message &m : messages) {
        const QString where = m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        if (!m.finished) {
            found << where + QStringLiteral(" is not translated");
            continue;
        }
        // Happens for a message with plural forms whose translation holds no numerusform element.
        // The loop below then has nothing to visit, so without this line the message would pass.
        if (m.forms.isEmpty())
            found << where + QStringLiteral(" has no translation");
        // Every plural form must match the source by itself. With the source "%n条" the forms "%n
        // row" and "rows" give one fault, for the second form, which has lost its %n. A blank form
        // is accepted when the source is blank too.
        for (const QString &form : m.forms) {
            if (form.trimmed().isEmpty() && !m.source.trimmed().isEmpty())
                found << where + QStringLiteral(" has an empty translation");
            else if (placeholders(form) != placeholders(m.source))
                found << where + QStringLiteral(" has other placeholders in \"") + form + QLatin1Char('"');
            else if (mnemonics(form) != mnemonics(m.source))
                found << where + QStringLiteral(" has other mnemonics (&) in \"") + form + QLatin1Char('"');
            else if (form.count(QLatin1Char('\n')) != m.source.count(QLatin1Char('\n')))
                found << where + QStringLiteral(" has other line breaks in \"") + form + QLatin1Char('"');
        }
    }
    return found;
}

// The things the program's texts count, as English names one of them.
const char *const kCountedNouns[] = {
    "waybill", "order",    "label",    "picture",   "piece",   "entry",  "record",  "row",
    "day",     "hour",     "minute",   "second",    "weighing", "template", "batch", "character",
    "consignee", "sender", "contact",  "profile",   "job",     "file",   "item",    "time",
    "retry",   "digit",    "page",     "shipment",  "cell",    "text",   "column",  "address",
    "account", "print",    "copy",     "parcel",    "package", "invoice", "receipt", "result",
    "upload",  "submission", "line",   "field"};

// Covers the regular plurals that the noun list needs: waybill gives waybills, entry entries,
// batch batches, address addresses. An irregular noun added to the list would get a wrong plural
// here and would not be found in texts.
QString pluralOf(const QString &noun)
{
    // A y after a vowel takes a plain s, so the letter before it is tested: "entry" has r and
    // becomes "entries", "day" has a and becomes "days".
    static const QRegularExpression consonantY(QStringLiteral("[^aeiou]y$"));
    static const QRegularExpression sibilant(QStringLiteral("(ch|sh|s|x)$"));
    if (noun.contains(consonantY))
        return noun.left(noun.size() - 1) + QStringLiteral("ies");
    if (noun.contains(sibilant))
        return noun + QStringLiteral("es");
    return noun + QLatin1Char('s');
}

// A count (one of the alternatives given) before a plural noun of the list:
// rich-text tags may close or open between them, and up to two words that
// go with the noun ("%1 selected orders"), none of them a verb in -s
// ("%1 holds more cells") or a word that ends the counted phrase ("%n batch
// of orders", "waybill %3 the child waybills").
QRegularExpression countBeforePlural(const QString &counts)
{
    QStringList plurals;
    // The plurals become the alternatives of the expression, so a unit that is not in the list, as
    // in "%1 MB" or "%3 pcs", is not held against a text.
    for (const char *noun : kCountedNouns)
        plurals << pluralOf(QLatin1String(noun));
    // Words that end the phrase of the count. In "%n batch of orders" the word "batch" may stand
    // between count and noun, but "of" stops the search before it reaches "orders".
    const QString stop = QStringLiteral("the|a|an|of|for|in|per|to|and|or|on|at|by|from|with|than|as|is|"
                                        "was|are|were|has|have|had|not|no");
    // One word between count and noun, with the space after it. The first lookahead refuses the
    // stop words, the second any word ending in s. So "selected" passes in "%1 selected orders",
    // while "holds" ends the search in "%1 holds more characters".
    const QString word = QStringLiteral("(?:(?!(?:%1)\\b)(?![A-Za-z-]*s\\b)[A-Za-z-]+\\s+)").arg(stop);
    // The three parts go in with one arg() call, which does not search the inserted text for
    // further place markers. The expression asks for white space after the last tag: "%1</b>
    // labels" matches as count, tag, space, noun. The \b at the end keeps a plural from matching
    // as the start of a longer word.
    return QRegularExpression(QStringLiteral("(?:%1)(?:\\s*<[^>]*>)*\\s+%2{0,2}(?:%3)\\b")
                                  .arg(counts, word, plurals.join(QLatin1Char('|'))),
                              QRegularExpression::CaseInsensitiveOption);
}

// Where an English count cannot agree with its noun: a placeholder or a
// literal 1 before a plural noun in a text without plural forms ("%1
// waybills", "1 waybills"), or in the singular form of one (%n as well);
// and %n in a text without plural forms, which no form fills.
QStringList countFaults(const QList<Message> &messages)
{
    // For text without plural forms and for the singular form. The lookbehind refuses a 1 that
    // ends a longer number or follows a point or comma, as in "21 days". A 1 that begins a number,
    // as in "100 rows" or "1.5 pieces", fails because a space or a tag must follow it.
    static const QRegularExpression anyCount =
        countBeforePlural(QStringLiteral("%L?\\d{1,2}|%n|(?<![\\w.,%])1"));
    // For the forms after the first. %n is left out, because before a plural noun it is right
    // there: "%n waybills" passes, while "%n orders of 1 pieces" is still caught by its literal 1.
    static const QRegularExpression otherCount = countBeforePlural(QStringLiteral("%L?\\d{1,2}|(?<![\\w.,%])1"));
    static const QRegularExpression percentN(QStringLiteral("%L?n"));
    QStringList found;
    for (const Message &m : messages) {
        const QString where = m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        // Going on to the next message here keeps this to one fault. The text "%n rows" would
        // otherwise also match anyCount below and be reported twice.
        if (!m.numerus && m.source.contains(percentN)) {
            found << where + QStringLiteral(" counts with %n but has no plural forms (tr(text, nullptr, n))");
            continue;
        }
        for (int i = 0; i < m.forms.size(); ++i) {
            // The first form is the one for a count of one. A message without plural forms has
            // just that form, so it is held to the stricter expression too. match() stops at the
            // first hit, which means one fault for a form at most.
            const QRegularExpressionMatch match = (i == 0 ? anyCount : otherCount).match(m.forms.at(i));
            if (!match.hasMatch())
                continue;
            // Names the case for the reader of the failure. The rows of countFaultsAreFound_data()
            // look for parts of these wordings, so the two must change together.
            const QString form = !m.numerus ? QStringLiteral("without plural forms")
                                 : i == 0   ? QStringLiteral("in the form for one")
                                            : QStringLiteral("in a plural form, of a count other than %n");
            found << where + QStringLiteral(" says \"") + match.captured(0) + QStringLiteral("\" ") + form;
        }
    }
    return found;
}

// A catalogue of one message of context Page, with numerus="yes" when it
// holds plural forms.
QByteArray oneMessage(const QString &message)
{
    // The message must already be XML, with & and < escaped. Both parts go in with one arg() call,
    // so a %1 within the message stays as it is.
    const bool numerus = message.contains(QLatin1String("numerusform"));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\">"
                          "<context><name>Page</name><message%1>%2</message></context></TS>")
        .arg(numerus ? QStringLiteral(" numerus=\"yes\"") : QString(), message)
        .toUtf8();
}

// Keeps a failure readable when a whole catalogue is at fault: 30 lines give the first 25 and "...
// and 5 more".
QString joinFirst(const QStringList &lines, int count = 25)
{
    QString text = lines.mid(0, count).join(QLatin1Char('\n'));
    if (lines.size() > count)
        text += QStringLiteral("\n... and %1 more").arg(lines.size() - count);
    return text;
}

// NQP_SOURCE_DIR is a string literal set by the build and joined to the path at compile time, so
// the tests read the files of the source tree from whatever folder they run in.
QString catalogue(const char *name)
{
    return QStringLiteral(NQP_SOURCE_DIR "/translations/") + QLatin1String(name);
}

// Returns true only for a program that started, ended by itself within two minutes and gave exit
// code 0. Standard error is merged into the output, and *output is filled on failure too, so
// callers can show what the program said. Each call replaces the text of the one before.
bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The order matters: waitForFinished() is false when the program did not start or ran too
    // long, and the exit code means something only after a normal exit.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    *output = QString::fromUtf8(process.readAll());
    return ok;
}

// A copy of a committed catalogue brought up to date with the sources by lupdate.
QByteArray updatedCopy(const QString &committed, const QString &copy, QString *output)
{
    // QFile::copy() does not overwrite, so a file left at the target has to go first. lupdate then
    // works on the copy and the committed catalogue stays unchanged. An empty result means that
    // the copy or lupdate failed.
    QFile::remove(copy);
    if (!QFile::copy(committed, copy))
        return {};
    // With -no-obsolete, lupdate drops the messages that the sources no longer have, which is how
    // the caller can tell that a committed message is obsolete. Without locations, a text that
    // merely moved in the sources makes no difference.
    if (!run(QStringLiteral(NQP_LUPDATE),
             {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
              QStringLiteral("none"), QStringLiteral(NQP_SOURCE_DIR "/src"), QStringLiteral("-ts"), copy},
             output))
        return {};
    return readAll(copy);
}

// The set ignores order and repeats, so subtracting one catalogue's keys from another's leaves
// just the texts that the other lacks.
QSet<QString> keys(const QList<Message> &messages)
{
    QSet<QString> set;
    for (const Message &m : messages)
        set.insert(m.key());
    return set;
}

// Each key is taken as a copy because replace() changes it in place. Sorting gives the same
// failure text from run to run, since a QSet has no fixed order.
QStringList describe(const QSet<QString> &set)
{
    QStringList lines;
    for (QString key : set)
        lines << key.replace(QChar(4), QStringLiteral(" | "));
    lines.sort();
    return lines;
}

// One line of translations/taiwan-words.txt: a word a reader in Taiwan stops
// at, Taiwan's word for it, and the phrases or whole texts where it is right.
struct TaiwanWord
{
    // For a line that names a kind, this still holds the expression with its leading "~". Matching
    // then goes by the field kind, not by this text.
    QString word;
    // For a single word, the right word, which is also masked before the search. For a kind, the
    // replacement text handed to QString::replace(), in which \1 stands for the first group of the
    // expression.
    QString taiwan;
    // Phrases that may contain the word. They are masked in a text before the word is looked for,
    // so the word is still found elsewhere in the same text.
    QStringList keptIn;
    // Texts that are right as a whole. The entry is skipped only when the complete text equals one
    // of them.
    QStringList wholeTexts;
    // An empty pattern marks an entry for a single word, which is how mainlandWords() tells the
    // two sorts apart.
    QRegularExpression kind; // a line "~expression": the kind of words, not one word
};

// Expects two or three columns parted by tabs. One bad line rejects the whole list: an empty list
// is returned, and *error, which must not be null, gets the line's number. A list that was cut
// short therefore cannot pass for a complete one.
QList<TaiwanWord> readTaiwanWords(const QByteArray &data, QString *error)
{
    QList<TaiwanWord> words;
    int number = 0;
    for (const QString &line : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        // Counted before blank lines and "#" lines are skipped, so the number in an error is the
        // line's number in the file, starting at 1.
        ++number;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList columns = line.split(QLatin1Char('\t'));
        if (columns.size() < 2 || columns.size() > 3 || columns.at(0).isEmpty() || columns.at(1).isEmpty()) {
            *error = QStringLiteral("line %1 is not \"word<TAB>Taiwan's word[<TAB>kept in]\"").arg(number);
            return {};
        }
        TaiwanWord word{columns.at(0), columns.at(1), {}, {}, {}};
        if (word.word.startsWith(QLatin1Char('~'))) {
            word.kind.setPattern(word.word.mid(1));
            // A lone "~" is refused although an empty expression is valid: its empty pattern would
            // make the entry look like a single word, and the literal "~" would be searched for.
            if (word.word.size() < 2 || !word.kind.isValid()) {
                *error = QStringLiteral("line %1: %2").arg(number).arg(word.kind.errorString());
                return {};
            }
        }
        if (columns.size() == 3) {
            // Spaces part the phrases of the third column, so a phrase cannot contain one. A
            // column "文件封 =文件" gives the phrase 文件封 and the whole text 文件: the word is then
            // accepted inside 文件封 and as a complete text, but not in 匯入文件失敗.
            for (const QString &kept : columns.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (kept.startsWith(QLatin1Char('=')))
                    word.wholeTexts << kept.mid(1);
                else
                    word.keptIn << kept;
            }
        }
        words << word;
    }
    return words;
}

// The words of the list a 中文繁体 text holds where they are not right.
QStringList mainlandWords(const QString &text, const QList<TaiwanWord> &words)
{
    // Each entry of the list adds at most one line, in the form "word (Taiwan's word)". Callers
    // that look for a certain word compare the start of the line up to the space.
    QStringList found;
    for (const TaiwanWord &w : words) {
        if (w.wholeTexts.contains(text))
            continue;
        // Taiwan's word and the phrases where the word is right are masked
        // first (手機號 in 手機號碼, 文件 in 文件封).
        QString rest = text;
        // A kind's second column is a replacement text and not a phrase that occurs in texts, so
        // it is not added to the phrases to be masked.
        const bool kind = !w.kind.pattern().isEmpty();
        QStringList right = w.keptIn;
        if (!kind)
            right << w.taiwan;
        // A phrase is replaced by a control character rather than deleted. Deleting it would join
        // the characters on both sides, and these could form a listed word that the text does not
        // contain.
        for (const QString &phrase : right)
            rest.replace(phrase, QStringLiteral("\x01"));
        if (kind) {
            // A kind is named by what it found: "%1單 (%1筆)".
            const QRegularExpressionMatch match = w.kind.match(rest);
            // Reports the first match. The expression is applied once more to the matched piece
            // alone to build the suggestion, so it has to match there without the text around it.
            if (match.hasMatch())
                found << match.captured(0) + QStringLiteral(" (") + match.captured(0).replace(w.kind, w.taiwan)
                             + QLatin1Char(')');
        } else if (rest.contains(w.word)) {
            // A single word is a plain substring and may begin in one word and end in the next, as
            // 出錯 does in 指出錯誤. Such phrases need an entry among the kept ones.
            found << w.word + QStringLiteral(" (") + w.taiwan + QLatin1Char(')');
        }
    }
    return found;
}

// Reads the file anew on each call. A malformed list comes back empty with a warning in the test
// log, and the tests that ask for more than 50 entries then fail instead of finding nothing wrong.
QList<TaiwanWord> taiwanWords()
{
    QString error;
    const QList<TaiwanWord> words =
        readTaiwanWords(readAll(QStringLiteral(NQP_SOURCE_DIR "/translations/taiwan-words.txt")), &error);
    if (!error.isEmpty())
        qWarning("taiwan-words.txt: %s", qPrintable(error));
    return words;
}

// A row of the "Checked terms" table of translations/glossary.md.
struct Term
{
    // The Chinese term looked for in the sources, the English text it must have, and the words
    // that must not stand for it, parted by "; ".
    QString chinese, english, never;
};

// Takes the table rows from the heading down to the end of the file, so a later table with three
// columns would be read as terms too. Without the heading the list is empty, which the callers
// catch by asking for at least 15 terms.
QList<Term> checkedTerms()
{
    QList<Term> terms;
    const QString text = QString::fromUtf8(readAll(QStringLiteral(NQP_SOURCE_DIR "/translations/glossary.md")));
    const int start = text.indexOf(QStringLiteral("## Checked terms"));
    if (start < 0)
        return terms;
    for (const QString &line : text.mid(start).split(QLatin1Char('\n'))) {
        // Rows begin with a bar and a space. A separator row written as "|---|" does not, and the
        // header row is known by its first column.
        if (!line.startsWith(QLatin1String("| ")) || line.startsWith(QLatin1String("| Chinese")))
            continue;
        QStringList cells = line.split(QLatin1Char('|'));
        // A row "| a | b | c |" has four bars and splits into five cells, of which the first and
        // last are empty. The three columns are therefore cells 1 to 3, and lines of another shape
        // are passed over.
        if (cells.size() != 5)
            continue;
        terms << Term{cells.at(1).trimmed(), cells.at(2).trimmed(), cells.at(3).trimmed()};
    }
    return terms;
}

// Where an English text goes against a checked term of the glossary.
QStringList termFaults(const QList<Message> &messages, const QList<Term> &terms)
{
    // Two separate checks for each term and message. A source that is exactly the term must be
    // translated by the English term, and a source that contains the term anywhere must avoid the
    // listed words. One message can fail both: 包装服务 as "Standard packing" gives two faults.
    QStringList found;
    for (const Term &term : terms) {
        // Words parted by "; "; one in capitals only (KG), or the term itself
        // in other capitals (a name written two ways), counts as written.
        QList<QPair<QString, QRegularExpression>> nevers;
        for (const QString &word : term.never.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            // Matching KG without regard to case would also reject the correct "kg". For a name
            // such as "Fragile Care" the capitals are the whole difference from the listed
            // "Fragile care", so there the case has to count.
            const bool asWritten =
                word == word.toUpper() || word.compare(term.english, Qt::CaseInsensitive) == 0;
            // The lookarounds ask that no word character touches the word. \b would not do for a
            // sign such as ¥, since it needs a word character on one side: a text of ¥ alone would
            // go unnoticed. escape() makes signs like "/" or "." stand for themselves.
            nevers << qMakePair(word, QRegularExpression(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(word)
                                                             + QStringLiteral("(?!\\w)"),
                                                         asWritten ? QRegularExpression::NoPatternOption
                                                                   : QRegularExpression::CaseInsensitiveOption));
        }
        for (const Message &m : messages) {
            // Only the first form is checked. value(0) gives an empty string when there is none,
            // so an untranslated term counts as not written instead of stopping the test.
            const QString form = m.forms.value(0);
            QString core = m.source;
            // A label's colon is not part of the term. The full-width colon and the ASCII one are
            // both accepted in the source, and the translation must then end in an ASCII colon:
            // 备注： asks for "Remarks:", so "Remarks" alone is a fault.
            const bool colon = core.endsWith(QChar(0xFF1A)) || core.endsWith(QLatin1Char(':'));
            if (colon)
                core.chop(1);
            const QString want = term.english + (colon ? QStringLiteral(":") : QString());
            // Two things of one Chinese title, told apart by a comment, each
            // say which one after the term ("Packaging (standard)").
            const bool written = m.comment.isEmpty()
                                     ? form.compare(want, Qt::CaseInsensitive) == 0
                                     : form.startsWith(term.english, Qt::CaseInsensitive);
            // Applies to a source that is the term and nothing else. Within a longer sentence the
            // wording is free, apart from the words tested below.
            if (core == term.chinese && !written)
                found << m.context + QStringLiteral(": ") + m.source + QStringLiteral(" is \"") + form
                             + QStringLiteral("\", not \"") + want + QLatin1Char('"');
            // From here the term may stand anywhere in the source. Each listed word found adds its
            // own fault, so a text with two of them counts twice.
            if (!m.source.contains(term.chinese))
                continue;
            for (const auto &never : nevers)
                if (form.contains(never.second))
                    found << m.context + QStringLiteral(": ") + m.source + QStringLiteral(" says \"") + never.first
                                 + QStringLiteral("\" in \"") + form + QLatin1Char('"');
        }
    }
    return found;
}

// Simplified texts through scripts/fill-traditional.py, as update-translations
// converts the catalogue: the 中文繁体 texts in the same order.
QStringList fillTraditional(const QStringList &sources, QString *output,
                            const QString &folder = QStringLiteral(NQP_SOURCE_DIR "/translations/opencc"))
{
    // Writes the sources as unfinished messages of a temporary catalogue, lets the script fill
    // that file in place, and reads it back before the folder is deleted on return. A failure
    // gives an empty list, which callers notice by comparing its size with that of the sources.
    QTemporaryDir work;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\"><context><name>Page</name>");
    for (const QString &source : sources)
        xml += QStringLiteral("<message><source>%1</source><translation type=\"unfinished\"></translation></message>")
                   .arg(source.toHtmlEscaped());
    xml += QStringLiteral("</context></TS>");
    const QString path = work.filePath(QStringLiteral("page.ts"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
        return {};
    // Closing writes the buffered data to disk. The script is a separate process and could
    // otherwise read an incomplete file.
    file.close();
    if (!run(QStringLiteral("python3"),
             {QStringLiteral(NQP_SOURCE_DIR "/scripts/fill-traditional.py"), path, folder}, output))
        return {};
    // Texts are matched to sources by position alone, which holds as long as the script keeps the
    // order and number of the messages. A file that no longer parses gives a shorter list, so the
    // caller's comparison of sizes covers that too.
    QStringList texts;
    for (const Message &m : readCatalogue(readAll(path)))
        texts << m.forms.value(0);
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests and calls a function named like a test plus _data
// beforehand to fill its table; the test then runs once for each row. Two tests share the members
// below, and each one's _data function overwrites them before its own rows run.
class CataloguesTest : public QObject
{
    Q_OBJECT

    // The texts of a conversion test's table and what the script made of
    // them, converted together by its _data function.
    QStringList m_sources, m_made;
    // What the script printed during the last conversion. It becomes the failure text when the
    // numbers of sources and converted texts differ.
    QString m_output;

private slots:
    // The checks themselves, on small catalogues with one fault each.
    void faultsAreFound_data()
    {
        // The first column is the inside of a message element as XML. The second is a part of the
        // expected fault, or empty for a message that must pass.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fault");
        QTest::newRow("good") << "<source>共%1条</source><translation>%1 in all</translation>" << "";
        QTest::newRow("unfinished") << "<source>打印</source><translation type=\"unfinished\"></translation>"
                                    << "is not translated";
        // The text is there, but the type attribute alone decides that the message is unfinished.
        QTest::newRow("unfinished with text")
            << "<source>打印</source><translation type=\"unfinished\">Print</translation>" << "is not translated";
        QTest::newRow("empty") << "<source>打印</source><translation></translation>" << "has an empty translation";
        QTest::newRow("blank") << "<source>打印</source><translation> </translation>" << "has an empty translation";
        QTest::newRow("placeholder lost") << "<source>共%1条</source><translation>in all</translation>"
                                          << "has other placeholders";
        // Both sides have two placeholders, yet the lists 1, 2 and 1, 3 differ. Comparing their
        // number would not be enough.
        QTest::newRow("placeholder renumbered")
            << "<source>%1/%2</source><translation>%1 of %3</translation>" << "has other placeholders";
        QTest::newRow("placeholder added") << "<source>完成</source><translation>%1 done</translation>"
                                           << "has other placeholders";
        QTest::newRow("placeholders reordered")
            << "<source>第%1页，共%2页</source><translation>%2 pages, page %1</translation>" << "";
        QTest::newRow("localised placeholder")
            << "<source>共%L1条</source><translation>%1 in all</translation>" << "";
        // &amp;amp; in the table is a single & after parsing. It would turn the following
        // character into a shortcut, while the source has no marker: 1 against 0. The doubled &&
        // of the next row counts 0 and passes.
        QTest::newRow("and written as a mnemonic")
            << "<source>打印发货</source><translation>Print &amp; Ship</translation>" << "has other mnemonics";
        QTest::newRow("literal ampersand") << "<source>打印发货</source><translation>Print &amp;&amp; Ship</translation>"
                                           << "";
        QTest::newRow("mnemonic kept") << "<source>文件(&amp;F)</source><translation>&amp;File</translation>" << "";
        QTest::newRow("line break lost") << "<source>第一行\n第二行</source><translation>one line</translation>"
                                         << "has other line breaks";
        // The first form is correct, so the fault must come from the second: a check of the first
        // form alone would miss it.
        QTest::newRow("numerus form lost")
            << "<source>%n条</source><translation><numerusform>%n row</numerusform>"
               "<numerusform>rows</numerusform></translation>"
            << "has other placeholders";
    }
    void faultsAreFound()
    {
        QFETCH(QString, message);
        QFETCH(QString, fault);
        QString error;
        const QList<Message> messages = readCatalogue(oneMessage(message), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A message that was not read would leave the list without faults, and the rows expecting
        // none would pass for the wrong reason.
        QCOMPARE(messages.size(), 1);
        const QStringList found = faults(messages);
        if (fault.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        } else {
            // Exactly one fault shows that the intended check spoke and that no other check was
            // set off by the same text.
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(fault), qPrintable(found.first()));
        }
    }

    // English counts against their nouns, on one message each.
    void countFaultsAreFound_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fault");
        // arg() fills the one marker and leaves the %1 inside the inserted text alone. Source and
        // translation have different placeholders here, which does not matter because
        // countFaults() compares no placeholders.
        const QString plain = QStringLiteral("<source>源</source><translation>%1</translation>");
        // arg() looks for % followed by a digit, so the %n of the source stays. The two texts are
        // the form for one and the form for other counts, in that order.
        const QString forms = QStringLiteral("<source>%n源</source><translation><numerusform>%1</numerusform>"
                                             "<numerusform>%2</numerusform></translation>");
        const QString without = QStringLiteral("without plural forms");
        const QString forOne = QStringLiteral("in the form for one");
        QTest::newRow("placeholder before a plural") << plain.arg("The results of %1 waybills were lost") << without;
        QTest::newRow("localised placeholder") << plain.arg("%L2 orders copied") << without;
        QTest::newRow("one before a plural") << plain.arg("Merged into 1 shipments") << without;
        QTest::newRow("a word between") << plain.arg("Delete the %1 selected orders?") << without;
        QTest::newRow("two words between") << plain.arg("%1 cancelled child waybills") << without;
        // The tags are escaped in the XML, so the text that is tested reads "Printed: <b>%1</b>
        // labels".
        QTest::newRow("rich text between")
            << plain.arg("Printed: &lt;b&gt;%1&lt;/b&gt; labels") << without;
        QTest::newRow("y to ies") << plain.arg("%1 entries exported") << without;
        QTest::newRow("es") << plain.arg("%1 batches sent") << without;
        QTest::newRow("capital noun") << plain.arg("%1 Waybills") << without;
        // Both forms are the same text. Only the first is at fault, because %n before a plural is
        // right in the second.
        QTest::newRow("plural in the form for one")
            << forms.arg("%n waybills uploaded", "%n waybills uploaded") << forOne;
        QTest::newRow("other count in a form for many")
            << forms.arg("%n order", "%n orders of 1 pieces") << "in a plural form";
        QTest::newRow("%n without plural forms")
            << "<source>%n条</source><translation>%n rows</translation>" << "has no plural forms";
        QTest::newRow("forms that agree") << forms.arg("%n waybill uploaded", "%n waybills uploaded") << "";
        QTest::newRow("a count as a label") << plain.arg("Waybills uploaded: %1") << "";
        // The word "of" ends the search in the first form, and in the second %n is not among the
        // counts looked for.
        QTest::newRow("a phrase of a count") << forms.arg("%n batch of orders", "%n batches of orders") << "";
        QTest::newRow("a verb between") << plain.arg("%1 holds more characters than the limit of %2") << "";
        QTest::newRow("the phrase ends") << plain.arg("For waybill %3 the child waybills were not made") << "";
        QTest::newRow("more than one") << plain.arg("At most 20 waybills, 100 rows") << "";
        // Three numbers that contain a 1 without being one: in 16 a digit follows the 1, in 1.5 a
        // point follows it, and in 21 a digit stands before it.
        QTest::newRow("one in a number") << plain.arg("From 16 January, 1.5 pieces, 21 days") << "";
        // "is" is a stop word, "piece" is singular, and in "orders: 1" the count stands after its
        // noun.
        QTest::newRow("one of a kind") << plain.arg("Part 1 is fixed; 1 piece; Total orders: 1") << "";
        QTest::newRow("a noun that is not counted") << plain.arg("%1 MB, %2 s, %3 pcs") << "";
    }
    void countFaultsAreFound()
    {
        QFETCH(QString, message);
        QFETCH(QString, fault);
        QString error;
        const QList<Message> messages = readCatalogue(oneMessage(message), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(messages.size(), 1);
        const QStringList found = countFaults(messages);
        if (fault.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        } else {
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(fault), qPrintable(found.first()));
        }
    }

    // Every English count agrees with its noun: a text that counts has
    // plural forms, or names the count apart ("Waybills: %1").
    void englishCountsAgree()
    {
        QString error;
        const QList<Message> committed = readCatalogue(readAll(catalogue("en_us.ts")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A catalogue that came back empty or cut short would show no faults either, so its size
        // is checked first.
        QVERIFY(committed.size() > 1000);
        const QStringList found = countFaults(committed);
        QVERIFY2(found.isEmpty(), qPrintable(joinFirst(found)));
    }

    // Compares the committed catalogue with a copy that lupdate has just brought up to date. A key
    // only in the fresh copy is a text nobody has added yet, and a key only in the committed file
    // is a text the sources have dropped.
    void englishCatalogueTranslatesEveryText()
    {
        QTemporaryDir work;
        QString output;
        const QByteArray updated = updatedCopy(catalogue("en_us.ts"), work.filePath("en_us.ts"), &output);
        QVERIFY2(!updated.isEmpty(), qPrintable(output));
        QString error;
        const QList<Message> fresh = readCatalogue(updated, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The variable error can be used again because readCatalogue() writes to it on failure
        // alone and it was just checked to be empty.
        const QList<Message> committed = readCatalogue(readAll(catalogue("en_us.ts")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(fresh.size() > 1000); // the program's texts are all there

        // Texts the sources have and the catalogue lacks, or holds no longer.
        const QSet<QString> now = keys(fresh), before = keys(committed);
        QVERIFY2((now - before).isEmpty(), qPrintable(QStringLiteral("not in en_us.ts (run "
                                                                     "scripts/update-translations):\n")
                                                      + joinFirst(describe(now - before))));
        QVERIFY2((before - now).isEmpty(), qPrintable(QStringLiteral("obsolete in en_us.ts:\n")
                                                      + joinFirst(describe(before - now))));
        // The updated copy is checked, so the result covers the texts of the present sources and
        // not merely those known when the catalogue was committed.
        const QStringList found = faults(fresh);
        QVERIFY2(found.isEmpty(), qPrintable(joinFirst(found)));

        // An English text is not its Chinese source, and keeps no Chinese word
        // beyond a short name in an example (王某某+手机号); the names of the
        // languages stay as their speakers write them in every language list.
        static const QRegularExpression longHan(QStringLiteral("\\p{Han}{4,}"));
        QStringList chinese;
        for (const Message &m : fresh) {
            for (const QString &form : m.forms) {
                // Each of these names is four Han characters long and would otherwise be caught by
                // longHan.
                if (form == QStringLiteral("中文简体") || form == QStringLiteral("中文繁体"))
                    continue;
                // A translation equal to its source is a fault only where the source has Chinese
                // characters: "KG" may stay "KG". In 王某某+手机号 the plus sign parts two runs of three
                // characters, so neither reaches the four that longHan asks for.
                if ((form == m.source && m.source.contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
                    || form.contains(longHan))
                    chinese << m.context + QStringLiteral(": ") + form;
            }
        }
        QVERIFY2(chinese.isEmpty(), qPrintable(joinFirst(chinese)));
    }

    // Repeats the conversion on a copy in three steps that build on each other: lupdate collects
    // the texts, the script fills in the conversion, and lconvert writes the file out again. The
    // result must equal the committed catalogue byte for byte.
    void traditionalCatalogueIsOpenCCsConversion()
    {
        QTemporaryDir work;
        const QString copy = work.filePath("zh_ch.ts");
        QString output;
        QVERIFY2(!updatedCopy(catalogue("zh_ch.ts"), copy, &output).isEmpty(), qPrintable(output));
        QVERIFY2(run(QStringLiteral("python3"),
                     {QStringLiteral(NQP_SOURCE_DIR "/scripts/fill-traditional.py"), copy,
                      QStringLiteral(NQP_SOURCE_DIR "/translations/opencc")},
                     &output),
                 qPrintable(output));
        // Reading and writing the same file gives it the layout of lconvert. The comparison below
        // is one of bytes, so a difference in white space or escaping would fail it as much as a
        // wrong text.
        QVERIFY2(run(QStringLiteral(NQP_LCONVERT), {QStringLiteral("-i"), copy, QStringLiteral("-o"), copy}, &output),
                 qPrintable(output));
        const QByteArray made = readAll(copy);
        const QByteArray committed = readAll(catalogue("zh_ch.ts"));
        QString error;
        const QList<Message> messages = readCatalogue(committed, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(messages.size() > 1000);
        const QStringList found = faults(messages);
        QVERIFY2(found.isEmpty(), qPrintable(joinFirst(found)));
        // The list names the keys that the committed file lacks. If it is empty in the failure
        // text, the keys are there and the difference lies in translations, layout or additional
        // messages.
        if (made != committed) {
            const QSet<QString> now = keys(readCatalogue(made)), before = keys(messages);
            QFAIL(qPrintable(QStringLiteral("zh_ch.ts is not what scripts/update-translations makes of the "
                                            "sources; missing:\n")
                             + joinFirst(describe(now - before))));
        }
        // The conversion did convert: a few texts every page has.
        QHash<QString, QString> bySource;
        // Contexts are ignored here. When several have the same source text, insert() keeps the
        // translation of the last one.
        for (const Message &m : messages)
            bySource.insert(m.source, m.forms.value(0));
        QCOMPARE(bySource.value(QStringLiteral("运单号")), QStringLiteral("運單號"));
        QCOMPARE(bySource.value(QStringLiteral("确定")), QStringLiteral("確定"));
        // The phrases the character conversion alone gets wrong.
        QCOMPARE(bySource.value(QStringLiteral("签回单号")), QStringLiteral("簽回單號"));
        QCOMPARE(bySource.value(QStringLiteral("提交并打印")), QStringLiteral("提交並列印"));
        // Taiwan's words, not the mainland's written in traditional characters.
        QCOMPARE(bySource.value(QStringLiteral("登录")), QStringLiteral("登入"));
        QCOMPARE(bySource.value(QStringLiteral("服务器")), QStringLiteral("伺服器"));
        QCOMPARE(bySource.value(QStringLiteral("系统设置")), QStringLiteral("系統設定"));
        // The Taiwan table's words that do not fit a shipping desk stay as the clerk says them.
        QCOMPARE(bySource.value(QStringLiteral("业务类型")), QStringLiteral("業務類型"));
        QCOMPARE(bySource.value(QStringLiteral("无该月结卡号使用权限")), QStringLiteral("無該月結卡號使用權限"));
        QCOMPARE(bySource.value(QStringLiteral("文件")), QStringLiteral("文件"));
        // One form for one word: 帳 and 台 wherever they stand.
        QCOMPARE(bySource.value(QStringLiteral("月结账号")), QStringLiteral("月結帳號"));
        QCOMPARE(bySource.value(QStringLiteral("港澳台件")), QStringLiteral("港澳台件"));
        // The code points are 賬 and 臺, the other forms of 帳 and 台. They must not occur in the
        // first form of any message, not just in the samples above.
        for (const Message &m : messages) {
            const QString form = m.forms.value(0);
            QVERIFY2(!form.contains(QChar(0x8CEC)) && !form.contains(QChar(0x81FA)), qPrintable(m.source + " -> " + form));
        }
    }
    // The check of the glossary's terms, on single texts.
    void glossaryTermsAreChecked_data()
    {
        // The second column is the number of faults, not of faulty messages. A text that breaks
        // both rules of termFaults(), or is caught by two listed words, counts 2.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("faults");
        QTest::newRow("the term") << "<source>KEJ尊享</source><translation>KEJ Premium</translation>" << 0;
        QTest::newRow("title case") << "<source>签单返还</source><translation>Signed Document Return</translation>" << 0;
        QTest::newRow("with a colon") << "<source>备注：</source><translation>Remarks:</translation>" << 0;
        QTest::newRow("another term") << "<source>KEJ尊享</source><translation>KEJ Plus</translation>" << 2;
        QTest::newRow("colon lost") << "<source>备注：</source><translation>Remarks</translation>" << 1;
        QTest::newRow("never word in a sentence")
            << "<source>包装服务费不能为空</source><translation>Enter the packing fee</translation>" << 2;
        QTest::newRow("status against time")
            << "<source>提交时间</source><translation>Submitted</translation>" << 1;
        QTest::newRow("one of several never words")
            << "<source>港澳台件</source><translation>Hong Kong/Macao/Taiwan</translation>" << 2;
        QTest::newRow("the tab's term") << "<source>港澳台件</source><translation>Hong Kong, Macao and Taiwan</translation>"
                                        << 0;
        QTest::newRow("yuan sign") << "<source>元</source><translation>¥</translation>" << 2;
        // The listed word in capitals is matched as written, so "KG" is a fault here and "(kg)"
        // passes in the next row.
        QTest::newRow("unit in capitals") << "<source>包裹重量/KG</source><translation>Weight/KG</translation>" << 1;
        QTest::newRow("unit as written") << "<source>包裹重量/KG</source><translation>Weight (kg)</translation>" << 0;
        // The source merely contains the name, so the exact translation is not asked for. The
        // single fault comes from the spelling with a small c.
        QTest::newRow("a name in other capitals")
            << "<source>是否易碎宝</source><translation>Fragile care</translation>" << 1;
        QTest::newRow("a name in a fee")
            << "<source>易碎宝服务费</source><translation>Fragile care fee</translation>" << 1;
        QTest::newRow("the name as written")
            << "<source>易碎宝服务费用/元</source><translation>Fragile Care fee (yuan)</translation>"
            << 0;
        // The comment element changes the rule: the translation has to begin with the term and may
        // add which of the two it is.
        QTest::newRow("one of two told apart")
            << "<source>包装服务</source><comment>standard packaging</comment>"
               "<translation>Packaging (standard)</translation>"
            << 0;
        QTest::newRow("one of two in other words")
            << "<source>包装服务</source><comment>standard packaging</comment>"
               "<translation>Standard packing</translation>"
            << 2;
        QTest::newRow("duty called tax")
            << "<source>税金付款方式为空。</source><translation>Tax payment method is empty.</translation>" << 1;
    }
    void glossaryTermsAreChecked()
    {
        QFETCH(QString, message);
        QFETCH(int, faults);
        const QList<Term> terms = checkedTerms();
        QVERIFY(terms.size() >= 15);
        // The rows may carry a comment element beside source and translation; it is read into
        // Message::comment and decides between the two rules for the term.
        const QByteArray xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\">"
                                              "<context><name>Page</name><message>%1</message></context></TS>")
                                   .arg(message)
                                   .toUtf8();
        const QStringList found = termFaults(readCatalogue(xml), terms);
        // Shows the faults themselves when the number is wrong, where QCOMPARE would show two
        // numbers.
        QVERIFY2(found.size() == faults, qPrintable(found.join(QLatin1Char('\n'))));
    }

    // One English term for one thing: the glossary's checked terms in en_us.ts.
    void englishUsesTheGlossarysTerms()
    {
        // Reads the committed file without running lupdate, so it judges the texts that are in the
        // catalogue now.
        const QList<Term> terms = checkedTerms();
        QVERIFY(terms.size() >= 15);
        QString error;
        const QList<Message> english = readCatalogue(readAll(catalogue("en_us.ts")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList inCatalogue = termFaults(english, terms);
        QVERIFY2(inCatalogue.isEmpty(), qPrintable(joinFirst(inCatalogue)));
    }

    // The check against the Taiwan word list, on single texts.
    void taiwanWordsAreFound_data()
    {
        // Many rows come in pairs: a text in which the word is wrong, and one in which the same
        // characters are right. The second guards against an entry that catches too much.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word"); // the word found, "" for none
        QTest::newRow("Taiwan's words") << "請輸入手機號碼，取得驗證碼" << "";
        QTest::newRow("mainland word") << "請輸入手機號，取得驗證碼" << "手機號";
        QTest::newRow("file") << "匯入文件失敗！" << "文件";
        // Accepted because the whole text is this word. Inside the sentence of the previous row
        // the same characters are a fault.
        QTest::newRow("goods documents") << "文件" << "";
        QTest::newRow("documents in a phrase") << "僅限裝載在文件封內的文件資料！" << "";
        QTest::newRow("documents beside a file") << "檔案裡的文件封" << "";
        QTest::newRow("approved") << "未透過" << "未透過";
        QTest::newRow("by means of") << "您可透過檢視面單核對" << "";
        QTest::newRow("program code") << "統一社會信用程式碼" << "程式碼";
        QTest::newRow("row as 行") << "第%1行 %2" << "第%1行";
        QTest::newRow("row as 列") << "第%1列 %2" << "";
        QTest::newRow("column as 列") << "從匯入檔案中沒有找到 %1 這一列" << "這一列";
        // Here 行 is the end of 進行 and no row of a table.
        QTest::newRow("行 of another word") << "請先停止同步，再進行資料同步" << "";
        QTest::newRow("counter of orders") << "已選1條訂單" << "條";
        QTest::newRow("counter in Taiwan's word") << "已選1筆訂單，共2筆" << "";
        QTest::newRow("bar code") << "列印訂單條碼" << "";
        QTest::newRow("conditions") << "不符合次晨條件" << "";
        QTest::newRow("orders counted with 單") << "伺服器已取消%1單訂單" << "單訂單";
        QTest::newRow("pickup") << "通知攬收成功" << "攬收";
        QTest::newRow("in the background") << "後台上傳中" << "後台";
        QTest::newRow("serial port as OpenCC writes it") << "請選擇串列埠號" << "串列埠";
        QTest::newRow("opening quotation mark") << "請按“確認" << "“";
        // Kinds of words: a counter after whatever number stands before it.
        QTest::newRow("orders counted with 單 after a placeholder") << "已通知取件%1單，%2單未通知取件" << "%1單";
        QTest::newRow("orders counted with 單 after a number") << "共 3 單" << "3 單";
        QTest::newRow("orders counted with 單 after a tag") << "失敗:<b>%1</b>單" << "</b>單";
        // A 單 after a number is a counter unless it starts a word of its own, as in 單號 and 單據.
        QTest::newRow("waybill no. and documents after a number") << "%1單號重複，%2單據遺失" << "";
        QTest::newRow("orders counted with 票") << "收件人%1合單為1票%2件" << "1票";
        QTest::newRow("invoices") << "%5張發票，票據%1張" << "";
        QTest::newRow("orders counted with 個") << "%1個訂單沒有運單號" << "個訂單";
        QTest::newRow("counters in Taiwan's word") << "已通知取件%1筆，合單為1筆%2件" << "";
        QTest::newRow("orders counted with 單 inside markup") << "失敗:<font color=red>%1</font>單" << "</font>單";
        QTest::newRow("per order") << "每單最多5件" << "每單";
        QTest::newRow("one shipment") << "合單為一票" << "一票";
        QTest::newRow("per order in Taiwan's word") << "每筆最多5件，合單為一筆，同一筆訂單" << "";
        QTest::newRow("unit after a number") << "5單位，%1單價，統一單號" << "";
        // 筆位 is what comes of 單位 when its first character is replaced as if it were a counter, so
        // the list catches an overeager conversion as well.
        QTest::newRow("unit as a counter") << "%1筆位" << "筆位";
        QTest::newRow("slips counted with 個") << "列印<b>%2</b>個母單，<b>%5</b>張發票" << "</b>個母單";
        QTest::newRow("slips counted as sheets") << "列印<b>%2</b>張母單，<b>%5</b>張發票" << "";
        QTest::newRow("number of orders as 單數") << "列印成功單數:%1筆" << "單數";
        // 單數 as a word of its own is a fault in the row before, but here the same characters
        // belong to 訂單數 and 子單數量.
        QTest::newRow("number of orders and of slips") << "列印成功筆數，總訂單數，子單數量" << "";
        // Words the courier's desk says otherwise in Taiwan.
        QTest::newRow("upgrade now") << "馬上升級" << "馬上升級";
        QTest::newRow("courier") << "收派員編號" << "收派";
        QTest::newRow("at the door") << "是否上門安裝" << "上門";
        QTest::newRow("light goods") << "輕拋秤重" << "輕拋";
        QTest::newRow("kind reminder") << "溫馨提示：請核對" << "溫馨提示";
        QTest::newRow("value-added services") << "增值服務" << "增值服務";
        QTest::newRow("exit") << "確定退出程式？" << "退出程式";
        QTest::newRow("error") << "列印出錯！" << "出錯";
        // The characters 出錯 meet by chance where 指出 ends and 錯誤 begins.
        QTest::newRow("pointing out an error") << "請指出錯誤的欄位" << "";
        QTest::newRow("returned by the server") << "伺服器返回異常" << "伺服器返回";
        QTest::newRow("back") << "< 返回" << "";
        QTest::newRow("personal packing") << "(個性)包裝服務" << "(個性)";
        QTest::newRow("personalised packing") << "(個性化)包裝服務" << "";
        QTest::newRow("weight as 質量") << "貨物質量不能超過30公斤" << "質量";
        QTest::newRow("quality as 質量") << "列印質量" << "質量";
        QTest::newRow("print quality as weight") << "列印重量" << "列印重量";
        QTest::newRow("picture quality as weight") << "圖片重量不合格" << "圖片重量";
        QTest::newRow("quality and weight in Taiwan's words") << "列印品質，圖片品質不合格，貨物重量(kg)" << "";
        QTest::newRow("pickup courier") << "攬件員" << "攬件";
        QTest::newRow("landline, short") << "寄件人固話" << "固話";
        QTest::newRow("dot-matrix printer") << "針式印表機" << "針式";
        QTest::newRow("camera") << "攝像頭" << "攝像";
        QTest::newRow("toolbar") << "工具欄" << "工具欄";
        QTest::newRow("exit while syncing") << "確定要繼續退出？" << "繼續退出";
        QTest::newRow("exit as a question") << "確定退出嗎？" << "退出嗎";
        QTest::newRow("exit in Taiwan's word") << "確定要結束程式嗎？！" << "";
        QTest::newRow("particle") << "也在這裡哦~" << "哦";
        QTest::newRow("word") << "兩個單詞" << "單詞";
        QTest::newRow("other") << "其它費用" << "其它";
        QTest::newRow("detected") << "檢測到新版本" << "檢測到";
        QTest::newRow("thermal paper") << "請放入熱敏紙" << "熱敏";
        QTest::newRow("landline") << "請填寫座機" << "座機";
        QTest::newRow("laser") << "鐳射印表機" << "鐳射";
        QTest::newRow("laser in Taiwan's word") << "雷射印表機" << "";
        QTest::newRow("slip of the guide") << "您可以設定篩選設定條件" << "篩選設定條件";
    }
    void taiwanWordsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        const QList<TaiwanWord> words = taiwanWords();
        QVERIFY(words.size() > 50);
        const QStringList found = mainlandWords(text, words);
        if (word.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' '))));
        } else {
            // One text must set off one entry only. An entry added to the list that overlaps
            // another on one of these texts makes its row fail here.
            QCOMPARE(found.size(), 1);
            // The space after the word is part of the comparison, so a longer word with the same
            // beginning does not pass for the expected one.
            QVERIFY2(found.first().startsWith(word + QLatin1Char(' ')), qPrintable(found.first()));
        }
    }

    // Every 中文繁体 text of the catalogue in Taiwan's words, checked against
    // the list rather than against the conversion that made it.
    void traditionalTextsUseTaiwansWords()
    {
        const QList<TaiwanWord> words = taiwanWords();
        QVERIFY(words.size() > 50);
        QString error;
        const QList<Message> messages = readCatalogue(readAll(catalogue("zh_ch.ts")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(messages.size() > 1000);
        QStringList faults;
        // Filled in the same pass as the check, for the samples below. A source that occurs in
        // several contexts keeps its last translation.
        QHash<QString, QString> bySource;
        for (const Message &m : messages) {
            const QString form = m.forms.value(0);
            bySource.insert(m.source, form);
            const QStringList found = mainlandWords(form, words);
            if (!found.isEmpty())
                faults << m.context + QStringLiteral(": ") + form + QStringLiteral("  <- ")
                              + found.join(QStringLiteral(", "));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(joinFirst(faults)));
        // Texts that speak of rows and columns: 列 a row, 欄 a column.
        QCOMPARE(bySource.value(QStringLiteral("数据行为空或者列数少于4！")), QStringLiteral("資料列為空或者欄數少於4！"));
        QCOMPARE(bySource.value(QStringLiteral("显示100行")), QStringLiteral("顯示100列"));
        QCOMPARE(bySource.value(QStringLiteral("表头行数")), QStringLiteral("表頭列數"));
        QCOMPARE(bySource.value(QStringLiteral("请先取消勾选，再进行数据同步！")),
                 QStringLiteral("請先取消勾選，再進行資料同步！"));
        // The words the Taiwan table turned wrong.
        QCOMPARE(bySource.value(QStringLiteral("已通过")), QStringLiteral("已通過"));
        QCOMPARE(bySource.value(QStringLiteral("扩展字段1")), QStringLiteral("擴充欄位1"));
        QCOMPARE(bySource.value(QStringLiteral("目的地代码")), QStringLiteral("目的地代碼"));
        QCOMPARE(bySource.value(QStringLiteral("登陆成功")), QStringLiteral("登入成功"));
        // Exit is 結束程式, the guide's particle 喔, one word for "other", one
        // counter for the slips printed, 筆數 for a number of orders.
        QCOMPARE(bySource.value(QStringLiteral("后台数据正在同步中，确定要继续退出吗？！")),
                 QStringLiteral("資料正在背景同步中，確定要結束程式嗎？！"));
        QCOMPARE(bySource.value(QStringLiteral("这里是物流监控区，快件异常信息一目了然哦~")),
                 QStringLiteral("這裡是物流監控區，包裹異常資訊一目瞭然喔~"));
        QCOMPARE(bySource.value(QStringLiteral("收件人的地址不能小于4字符或两个单词。")),
                 QStringLiteral("收件人的地址不能小於4字元或兩個單字。"));
        QCOMPARE(bySource.value(QStringLiteral("其它费用/元")), QStringLiteral("其他費用/元"));
        QCOMPARE(bySource.value(QStringLiteral("获取失败单数:<font color='red'>%1</font>条")),
                 QStringLiteral("取得失敗筆數:<font color='red'>%1</font>筆"));
        // Counts the messages that the loop really tested. Without the check after it, the test
        // would still pass if no source contained 个母单 any more.
        int slips = 0;
        for (const Message &m : messages) {
            if (!m.source.contains(QStringLiteral("个母单")))
                continue;
            ++slips;
            const QString form = m.forms.value(0);
            QVERIFY2(!m.source.contains(QStringLiteral("包括已")), qPrintable(m.source));
            // The tag is part of the searched text, which ties the counter 張 to the number
            // directly before it.
            QVERIFY2(form.contains(QStringLiteral("</b>張母單")) && form.contains(QStringLiteral("</b>張子單"))
                         && form.contains(QStringLiteral("</b>張回單")) && !form.contains(QStringLiteral("包括已")),
                     qPrintable(form));
        }
        QVERIFY(slips > 0);
    }

    // The region table's names for 中文繁体 lists: what the script makes of
    // pcd.csv, in Taiwan's forms.
    void regionNamesAreTheConversion()
    {
        // The script builds the table again in a temporary folder, and the committed file must
        // equal it byte for byte. The names are then checked against the word list too, because
        // equality alone only shows that the file is up to date.
        QTemporaryDir work;
        const QString made = work.filePath(QStringLiteral("regions_zh_ch.tsv"));
        QString output;
        QVERIFY2(run(QStringLiteral("python3"),
                     {QStringLiteral(NQP_SOURCE_DIR "/scripts/fill-traditional.py"), QStringLiteral("--regions"),
                      QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"), made,
                      QStringLiteral(NQP_SOURCE_DIR "/translations/opencc")},
                     &output),
                 qPrintable(output));
        const QByteArray committed = readAll(QStringLiteral(NQP_SOURCE_DIR "/translations/regions_zh_ch.tsv"));
        QVERIFY2(readAll(made) == committed, "translations/regions_zh_ch.tsv is not what scripts/update-translations "
                                             "makes of resources/pcd.csv");
        QHash<QString, QString> names;
        const QList<TaiwanWord> words = taiwanWords();
        for (const QString &line : QString::fromUtf8(committed).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList pair = line.split(QLatin1Char('\t'));
            // A line with a missing or additional tab stops the test here, before the second
            // column is used.
            QCOMPARE(pair.size(), 2);
            names.insert(pair.at(0), pair.at(1));
            QVERIFY2(mainlandWords(pair.at(1), words).isEmpty(), qPrintable(line));
        }
        QVERIFY(names.size() > 200);
        QCOMPARE(names.value(QStringLiteral("广州市")), QStringLiteral("廣州市"));
        QCOMPARE(names.value(QStringLiteral("台湾省")), QStringLiteral("台灣省"));
        QCOMPARE(names.value(QStringLiteral("沈阳市")), QStringLiteral("瀋陽市"));
    }

    // The region table's names for English lists: every province and city of
    // pcd.csv has one, in Latin letters, the provinces as the order filter's
    // region grid shows them, no two cities of a province alike.
    void regionNamesInEnglish()
    {
        // Gathers three views of the same places: the committed English names, the translations of
        // the region grid, and the provinces and cities of pcd.csv. Problems are collected first
        // and checked after the loop, so one run names them all.
        QHash<QString, QString> english;
        const QString committed =
            QString::fromUtf8(readAll(QStringLiteral(NQP_SOURCE_DIR "/translations/regions_en_us.tsv")));
        // A name starts with a letter and goes on with letters, ü (U+00FC), apostrophes, spaces or
        // hyphens, so "Xi'an" passes. A leftover Chinese character or a digit fails, and so does
        // an empty name.
        static const QRegularExpression latin(QStringLiteral("^[A-Za-z\\x{00FC}][A-Za-z\\x{00FC}' -]*$"));
        for (const QString &line : committed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList pair = line.split(QLatin1Char('\t'));
            QCOMPARE(pair.size(), 2);
            QVERIFY2(latin.match(pair.at(1)).hasMatch(), qPrintable(line));
            // A hash would silently keep the later of two lines for one place, so a repeated name
            // is refused before it is inserted.
            QVERIFY2(!english.contains(pair.at(0)), qPrintable(line));
            english.insert(pair.at(0), pair.at(1));
        }
        QString error;
        QHash<QString, QString> grid;
        for (const Message &m : readCatalogue(readAll(catalogue("en_us.ts")), &error))
            if (m.context == QLatin1String("QDestinationProvinceWidget"))
                grid.insert(m.source, m.forms.value(0));
        // A city may stand on many lines of pcd.csv, and the set keeps it once. That makes its
        // size the number of different cities of the province.
        QMap<QString, QSet<QString>> citiesOf; // province -> English city names
        QStringList missing, unlike;
        QSet<QString> provinces;
        for (const QString &line :
             QString::fromUtf8(readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"))).split(QLatin1Char('\n'))) {
            // trimmed() also removes a carriage return at the end of the line. Lines with fewer
            // than three fields name no complete place and are skipped.
            const QStringList fields = line.trimmed().split(QLatin1Char(','));
            if (fields.size() < 3)
                continue;
            const QString province = fields.at(0), city = fields.at(1);
            for (const QString &name : {province, city})
                if (!english.contains(name) && !missing.contains(name))
                    missing << name;
            if (!provinces.contains(province)) {
                provinces.insert(province);
                // Compared once for each province. If neither side knew the name, two empty
                // strings would be equal here, but then the province is already in missing.
                if (english.value(province) != grid.value(province))
                    unlike << province + QStringLiteral(": ") + english.value(province) + QStringLiteral(" / ")
                                  + grid.value(province);
            }
            citiesOf[province].insert(city);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no English name: ") + missing.join(QLatin1Char(' '))));
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(QLatin1Char('\n'))));
        QCOMPARE(provinces.size(), 34);
        // Compares the number of different English names with the number of Chinese ones. Two
        // cities sharing one name would give 1 against 2, and a user could not tell them apart in
        // the list. The same name in two provinces is allowed.
        for (auto it = citiesOf.cbegin(); it != citiesOf.cend(); ++it) {
            QSet<QString> names;
            for (const QString &city : it.value())
                names.insert(english.value(city));
            QVERIFY2(names.size() == it.value().size(), qPrintable(it.key()));
        }
        QCOMPARE(english.value(QStringLiteral("广州市")), QStringLiteral("Guangzhou"));
        QCOMPARE(english.value(QStringLiteral("西安市")), QStringLiteral("Xi'an"));
        QCOMPARE(english.value(QStringLiteral("台北市")), QStringLiteral("Taipei"));
    }

    // Texts the program does not have yet come out in Taiwan's words too: the
    // phrase lists work on words, not on the texts of today.
    void newTextsConvertToTaiwansWords_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // All texts go through the script at once: OpenCC loads its tables
        // once, not once for each text.
        QStringList sources;
        // Starts a row and notes its source for the joint conversion. The reference is returned so
        // that the caller can add the expected text with <<; the return type is spelled out
        // because a deduced one would be a copy.
        const auto row = [&sources](const char *name, const QString &source) -> QTestData & {
            sources << source;
            return QTest::newRow(name) << source;
        };
        row("approved card", "月结卡审核通过") << "月結卡審核通過";
        row("code", "请输入城市代码") << "請輸入城市代碼";
        row("extension field", "扩展字段%1不能为空") << "擴充欄位%1不能為空";
        row("file and template", "模板文件已保存到文件夹") << "範本檔案已儲存到資料夾";
        row("file name", "文件名不能为空") << "檔名不能為空";
        row("mail and postal code", "请填写邮箱和邮政编码") << "請填寫電子郵件和郵遞區號";
        row("mobile no.", "手机号为空，请输入手机号码") << "手機號碼為空，請輸入手機號碼";
        row("current config", "获取当前配置失败，请重启客户端") << "取得目前設定失敗，請重啟用戶端";
        row("driver", "请安装打印机驱动程序") << "請安裝印表機驅動程式";
        // Together with the next row this shows why the words must be converted side by side: 行
        // becomes 列 while 列 becomes 欄. Doing one after the other over the same text would turn a
        // row into a column.
        row("row of a workbook", "第%1行的单元格为空") << "第%1列的儲存格為空";
        row("column count", "列数不能少于%1") << "欄數不能少於%1";
        // 行 stays where it is part of 进行, although the row before last and the next one change it.
        row("carried out", "正在进行数据同步") << "正在進行資料同步";
        row("row data", "该行数据有误") << "該列資料有誤";
        row("column width", "列宽不够") << "欄寬不夠";
        row("Enter key", "按回车键提交") << "按Enter鍵提交";
        row("customs", "清关资料") << "通關資料";
        row("timeout", "连接超时，请重置后重试") << "連線逾時，請重設後重試";
        row("counters of records and orders", "已选%1条订单，成功导出%2条数据，共 %3 条") << "已選%1筆訂單，成功匯出%2筆資料，共 %3 筆";
        row("counter before a tag", "失败单数:<b>%1</b>条") << "失敗筆數:<b>%1</b>筆";
        row("one order, many orders", "请选择一条订单，不能选择多条订单") << "請選擇一筆訂單，不能選擇多筆訂單";
        row("orders counted with 单", "服务器返回%2单订单") << "伺服器回傳%2筆訂單";
        row("bar code and conditions stay", "订单条码不符合多条件筛选") << "訂單條碼不符合多條件篩選";
        row("pickup and delivery", "通知揽收后定时派送") << "通知取件後定時配送";
        row("shipping tab", "打印发货的发货时间") << "列印出貨的出貨時間";
        row("reprint and weigh", "补打子单前请称重快件") << "補印子單前請秤重包裹";
        row("order source", "手工新建与手工创建，手工录入") << "手動建立與手動建立，手動輸入";
        row("new order", "新建订单") << "新增訂單";
        row("in the background", "后台上传中，后台正在处理数据") << "背景上傳中，正在背景處理資料";
        row("cancel an order", "撤销订单后撤销揽收") << "取消訂單後取消取件";
        row("details", "双击查看详情") << "按兩下檢視詳細資料";
        row("serial port check", "串口校验失败") << "序列埠檢查失敗";
        row("update and installer", "立即升级，启动安装包") << "立即更新，啟動安裝檔";
        row("paper and time slot", "纸质回单的时间段") << "紙本回單的時段";
        row("fault report", "异常报障") << "問題回報";
        row("quotation marks", "请点击“确认”") << "請點選「確認」";
        row("单 after numbers and tags", "已取消%1单，%2 单失败，共<b>3</b>单") << "已取消%1筆，%2 筆失敗，共<b>3</b>筆";
        row("orders counted with 票", "合并为%1票%2件，共5票") << "合併為%1筆%2件，共5筆";
        row("waybill no. and invoice stay", "第%1单号的发票与票据") << "第%1單號的發票與票據";
        row("orders counted with 个", "%1个订单已提交") << "%1筆訂單已提交";
        row("upgrade now", "马上升级到新版本") << "立即更新到新版本";
        row("courier at the door", "请联系收派员预约上门取件") << "請聯絡收送員預約到府取件";
        row("light goods", "轻抛件的轻抛重量") << "材積件的材積重量";
        row("kind reminder, value-added services", "温馨提示：增值服务费另计") << "溫馨提醒：加值服務費另計";
        row("exit", "退出程序前请保存，程序即将退出") << "結束程式前請儲存，程式即將結束";
        row("error", "导出出错，请指出错误") << "匯出發生錯誤，請指出錯誤";
        row("returned data", "服务器返回的数据有误，数据返回为空") << "伺服器回傳的資料有誤，資料回傳為空";
        row("weight and quality", "货物质量与服务质量") << "貨物重量與服務品質";
        row("thermal paper and landline", "热敏纸打印机，座机号码") << "感熱紙印表機，市話號碼";
        row("laser", "激光打印机与镭射标签") << "雷射印表機與雷射標籤";
        row("personal packing", "(个性)包装服务") << "(個性化)包裝服務";
        // 质量 is a quality unless it is a weight; 单 starting a word is no counter.
        row("print quality", "打印质量") << "列印品質";
        row("picture quality", "图片质量不合格") << "圖片品質不合格";
        row("weight of goods in kg", "货物质量(kg)") << "貨物重量(kg)";
        row("actual weight", "实际质量") << "實際重量";
        row("weight before a unit", "质量（公斤）与质量/KG") << "重量（公斤）與重量/KG";
        // On this desk 质量 is a weight even where no unit follows at once.
        row("weight, unit after a colon", "质量：%1公斤") << "重量：%1公斤";
        row("weight in grams", "质量(克)") << "重量(克)";
        row("weight of one piece", "单件质量不能超过%1KG") << "單件重量不能超過%1KG";
        row("weight to fill in", "请填写质量") << "請填寫重量";
        row("exit wait", "客户端正在退出，请稍候…") << "用戶端正在結束，請稍候…";
        row("exit now", "立即退出") << "立即結束程式";
        row("exit before the replies", "若未收到回复就退出，其中%n批") << "若未收到回覆就結束程式，其中%n批";
        row("records counted by %n", "%n条子单，%n 条订单") << "%n筆子單，%n 筆訂單";
        row("start after the exit", "退出后将自动启动，最多再等%1秒。") << "結束後將自動啟動，最多再等%1秒。";
        row("unit after a number", "5单位，%1单位") << "5單位，%1單位";
        row("unit price and waybill no. after a number", "%1单价，统一单号") << "%1單價，統一單號";
        row("counter inside markup", "失败<font color=red>%1</font>单") << "失敗<font color=red>%1</font>筆";
        row("per order, one shipment", "每单最多5件，一票多件，逐单打印") << "每筆最多5件，一筆多件，逐筆列印";
        row("slips counted as sheets", "包括<b>%2</b>个母单，<b>%3</b>个子单，<b>%5</b>张发票")
            << "包括<b>%2</b>張母單，<b>%3</b>張子單，<b>%5</b>張發票";
        // A number of 单号 counts numbers and not slips, so 个 does not become 張 as it does in the
        // row above.
        row("waybill numbers are no sheets", "已复制%1个运单号") << "已複製%1個運單號";
        row("number of orders", "打印成功单数，增加子单数") << "列印成功筆數，增加子單數";
        row("pickup courier and landline", "揽件员的固话") << "取件員的市話";
        row("dot-matrix printer", "针式打印机") << "點陣式印表機";
        row("camera and toolbar", "打开摄像头，显示工具栏") << "開啟攝影機，顯示工具列";
        row("exit while syncing", "后台数据正在同步中，确定要继续退出吗？！") << "資料正在背景同步中，確定要結束程式嗎？！";
        row("particle", "也在这里哦~") << "也在這裡喔~";
        row("word and other", "两个单词，其它费用") << "兩個單字，其他費用";
        row("detected", "检测到新版本") << "偵測到新版本";
        // Runs when the rows are complete, because the script gets them all in one file. The test
        // function finds its text by the position of the source in m_sources.
        m_made = fillTraditional(sources, &m_output);
        m_sources = sources;
    }
    void newTextsConvertToTaiwansWords()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // Checked in front of the lookup. After a failed conversion m_made is empty, and the
        // comparison would show an empty text instead of what the script said.
        QVERIFY2(m_made.size() == m_sources.size(), qPrintable(m_output));
        const QString made = m_made.value(m_sources.indexOf(source));
        QCOMPARE(made, expected);
        // Holds the conversion and the word list to each other: a text that converts as expected
        // must not contain a word that the list rejects.
        QVERIFY2(mainlandWords(made, taiwanWords()).isEmpty(), qPrintable(made));
    }

    // A text of the next round whose mainland word the courier's phrase lists
    // do not know yet: OpenCC alone (the conversion with our phrases and
    // patterns left empty) writes it in traditional characters, and the word
    // list must catch it, by its kind where it names one.
    void mainlandWordsOfNewTextsAreCaught_data()
    {
        // The column holds the start of the line that mainlandWords() must return. For a kind this
        // is the matched piece of the text, not the expression.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("word"); // what the list names
        QStringList sources;
        const auto row = [&sources](const char *name, const QString &source) -> QTestData & {
            sources << source;
            return QTest::newRow(name) << source;
        };
        row("counter 单 after a placeholder", "已通知取件%1单，%2单未通知取件") << "%1單";
        // The match takes in just the last digit before the counter, so 12單 is reported as 2單.
        row("counter 单 after a number", "本次共导出12单") << "2單";
        row("counter 票", "合单为%1票%2件") << "%1票";
        row("counter 个", "%1个订单没有运单号") << "個訂單";
        row("upgrade now", "马上升级") << "馬上升級";
        row("courier", "收派员姓名") << "收派";
        row("at the door", "预约上门收件") << "上門";
        row("light goods", "轻抛系数") << "輕拋";
        row("kind reminder", "温馨提示：请核对地址") << "溫馨提示";
        row("value-added services", "增值服务明细") << "增值服務";
        row("exit", "是否退出程序") << "退出程式";
        row("error", "上传出错") << "出錯";
        row("returned data", "服务器返回：无权限") << "伺服器返回";
        row("weight", "货物质量超过上限") << "質量";
        row("thermal paper", "请装入热敏纸") << "熱敏";
        row("landline", "寄件人座机") << "座機";
        row("laser", "镭射打印机") << "鐳射";
        // The source differs from the row above but ends in the same word, since the Taiwan table
        // turns 激光 into 鐳射.
        row("laser as the Taiwan table writes it", "激光打印机") << "鐳射";
        row("counter 单 inside markup", "失败<font color=red>%1</font>单") << "</font>單";
        row("counter 单 after 每", "每单最多5件") << "每單";
        row("counter 票 after a numeral", "一票多件") << "一票";
        row("slips counted with 个", "包括<b>%2</b>个母单，<b>%5</b>张发票") << "</b>個母單";
        row("number of orders", "打印成功单数") << "單數";
        row("quality", "打印质量") << "質量";
        row("pickup courier", "揽件员") << "攬件";
        row("landline, short", "固话") << "固話";
        row("dot-matrix printer", "针式打印机") << "針式";
        row("camera", "摄像头") << "攝像";
        row("toolbar", "工具栏") << "工具欄";
        row("exit while syncing", "确定要继续退出吗？！") << "繼續退出";
        row("particle", "这里哦~") << "哦";
        row("word", "两个单词") << "單詞";
        row("other", "其它费用") << "其它";
        row("detected", "检测到新版本") << "檢測到";
        // OpenCC alone: our folder with the phrase and pattern lists left empty.
        const QDir ours(QStringLiteral(NQP_SOURCE_DIR "/translations/opencc"));
        QTemporaryDir bare;
        // Builds a folder with the same file names as ours, in which two of the files are empty.
        // Opening a file for writing creates it, and it is closed at the end of the block, before
        // the script runs.
        for (const QString &name : ours.entryList(QDir::Files)) {
            if (name == QLatin1String("tw-phrases.txt") || name == QLatin1String("tw-patterns.txt")) {
                QFile empty(bare.filePath(name));
                QVERIFY(empty.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QFile::copy(ours.filePath(name), bare.filePath(name)));
            }
        }
        // The folder bare must exist until the script has finished. The texts are read back before
        // the call returns, so it may be deleted after that.
        m_made = fillTraditional(sources, &m_output, bare.path());
        m_sources = sources;
    }
    void mainlandWordsOfNewTextsAreCaught()
    {
        QFETCH(QString, source);
        QFETCH(QString, word);
        QVERIFY2(m_made.size() == m_sources.size(), qPrintable(m_output));
        const QString made = m_made.value(m_sources.indexOf(source));
        const QStringList found = mainlandWords(made, taiwanWords());
        // Unlike taiwanWordsAreFound(), this allows other words to be found in the same text. The
        // named one has to be among them.
        bool named = false;
        for (const QString &f : found)
            named = named || f.startsWith(word + QLatin1Char(' '));
        QVERIFY2(named, qPrintable(made + QStringLiteral(" <- ") + found.join(QStringLiteral(", "))));
    }
};

// The include that follows brings in the code moc generates for the class. It is needed here
// because a class with Q_OBJECT is defined in a .cpp file, and it has to come after the class.
NQP_TEST_MAIN(CataloguesTest)
#include "tst_catalogues.moc"
