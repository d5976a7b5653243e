#include "text/number_text.h"

#include <QLocale>

#include <cmath>

namespace kestrova {

QString numberText(double value) {
    // A rounded negative that lands on zero reads "0", never "-0".
    if (value == 0.0) {
        value = 0.0;
    }
    // ASCII digits and minus sign whatever the locale (no native digits, no U+2212, no
    // direction marks); only the decimal separator is the user's.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString fixedNumberText(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    QString text = QString::number(rounded, 'f', decimals);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

} // namespace kestrova
