// The application object: runs the main dialog modally and ends with it.
#pragma once

#include "builder_dlg.h"
#include "dialog_controls.h"

namespace faldrane::ui {

class CBuilderApp {
  public:
    explicit CBuilderApp(DialogControls& controls, DialogOptions options = {});

    // Runs CBuilderDlg to its end; returns false so that the process ends with the window.
    bool InitInstance();

  private:
    DialogControls& m_controls;
    DialogOptions m_options;
};

} // namespace faldrane::ui
