#include "database/paging_window.h"

#include "shell/main_window.h"

namespace kestrova {

PagingWindow::PagingWindow(MainWindow& main) : QDialog(&main), m_main(main) {
    setObjectName(QStringLiteral("frmPaging"));
}

void PagingWindow::run() { m_main.Load_Config(); }

} // namespace kestrova
