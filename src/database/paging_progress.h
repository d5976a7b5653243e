#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrova {

// frmPaging's progress: the bar prgPaging over the wait and lblPagingFound, the number of
// elements whose record has been stored so far.
class PagingProgress : public QWidget {
    Q_OBJECT
public:
    PagingProgress(int waitMs, QWidget* parent);
    void start();
    void stop();
    // A discovered record was stored under `section`; an element that answers twice counts once.
    void recordStored(const QString& section);

private:
    void showElapsed();

    int m_waitMs;
    QProgressBar* m_bar = nullptr;
    QLabel* m_found = nullptr;
    QTimer* m_ticker = nullptr;
    QElapsedTimer m_clock;
    QSet<QString> m_sections;
};

} // namespace kestrova
