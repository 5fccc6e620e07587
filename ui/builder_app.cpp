/*
 * Passes the stored controls and options to a stack-built modal dialog.
 */
#include "builder_app.h"

namespace faldrane::ui {

// Controls are kept by reference and must outlive this object.
CBuilderApp::CBuilderApp(DialogControls& controls, DialogOptions options)
    : m_controls(controls), m_options(std::move(options)) {}

bool CBuilderApp::InitInstance() {
    CBuilderDlg dlg(m_controls, m_options);
    dlg.DoModal();
    return false;
}

} // namespace faldrane::ui
