#include "html/html_open_elements.h"

void OpenElementWindow::BeforeToken(lxb_html_token_t* /*token*/) {}

void OpenElementWindow::AfterToken() {}
