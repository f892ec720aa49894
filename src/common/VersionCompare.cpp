/*
 * Orders dotted version texts by turning each into a list of numbers and comparing the lists from
 * the left, so the first differing part decides.
 */
#include "VersionCompare.h"

#include <QStringList>
#include <QVector>

namespace {

QVector<qulonglong> versionParts(const QString &text)
{
    QVector<qulonglong> parts;
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    for (const QString &field : fields) {
        const QString trimmed = field.trimmed();
        int digits = 0;
        // isDigit also accepts the digits of other scripts; the second test keeps the run to
        // ASCII.
        while (digits < trimmed.size() && trimmed.at(digits).isDigit()
               && trimmed.at(digits).unicode() < 128)
            ++digits;
        bool ok = false;
        // No leading digit, or a number past 64 bits, fails the conversion and makes the part 0.
        qulonglong value = trimmed.left(digits).toULongLong(&ok);
        parts.append(ok ? value : 0);
    }
    // Trailing zero parts do not make a version different ("2.5" == "2.5.0").
    while (!parts.isEmpty() && parts.last() == 0)
        parts.removeLast();
    return parts;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QVector<qulonglong> left = versionParts(a);
    const QVector<qulonglong> right = versionParts(b);
    const int count = qMax(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        // The shorter list reads as padded with zeros: "2.5" against "2.5.1" ends in 0 against 1
        // and gives -1.
        const qulonglong l = i < left.size() ? left.at(i) : 0;
        const qulonglong r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(const QString &candidate, const QString &current)
{
    if (candidate.trimmed().isEmpty())
        return false;
    return compareVersions(candidate, current) > 0;
}
