#pragma once

#include <QDialog>

namespace kestrova {

class MainWindow;

// frmPaging: empties the database, broadcasts the paging request and collects answers for 3 s.
class PagingWindow : public QDialog {
    Q_OBJECT
public:
    explicit PagingWindow(MainWindow& main);
    // Shows the window modally; returns when the wait is over and the list rebuilt.
    void run();

private:
    MainWindow& m_main;
};

} // namespace kestrova
