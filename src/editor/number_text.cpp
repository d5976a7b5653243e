#include "editor/number_text.h"

#include <QLocale>

namespace kestrova {

QString numberText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A rounded negative that lands on zero reads "0", never "-0".
    if (value == 0.0) {
        value = 0.0;
    }
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace kestrova
