/*
 * Shows a wait as a bar scaled in milliseconds, with a count of distinct sections below it. The
 * ticker only prompts redraws; the position comes from the elapsed clock, so late ticks add no
 * drift.
 */
#include "database/paging_progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

namespace {

QString foundText(qsizetype count) {
    return QStringLiteral("Elements answered: %1").arg(count);
}

} // namespace

PagingProgress::PagingProgress(int waitMs, QWidget* parent) : QWidget(parent), m_waitMs(waitMs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prgPaging"));
    m_bar->setRange(0, waitMs);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_found = new QLabel(foundText(0), this);
    m_found->setObjectName(QStringLiteral("lblPagingFound"));
    layout->addWidget(m_found);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(50); // smooth enough to watch, cheap against the wait
    connect(m_ticker, &QTimer::timeout, this, &PagingProgress::showElapsed);
}

void PagingProgress::start() {
    // Sections left from an earlier wait would not raise the count again.
    m_sections.clear();
    m_found->setText(foundText(0));
    m_bar->setValue(0);
    m_clock.start();
    m_ticker->start();
}

void PagingProgress::stop() {
    m_ticker->stop();
    // A wait may end early, so the bar is filled here.
    m_bar->setValue(m_waitMs);
}

void PagingProgress::showElapsed() {
    // QProgressBar ignores values beyond its range: with a 3000 ms wait, 3020 is shown as 3000.
    m_bar->setValue(static_cast<int>(std::min<qint64>(m_clock.elapsed(), m_waitMs)));
}

void PagingProgress::recordStored(const QString& section) {
    // Sections A, B, A leave the count at 2.
    m_sections.insert(section);
    m_found->setText(foundText(m_sections.size()));
}

} // namespace kestrova
