#pragma once

#include <QString>

#include "shell/recv_view.h"

namespace pvtest {

// What a receive view shows once its document has caught up with its lines.
inline QString Shown(pv::RecvView* view) {
    view->Flush();
    return view->toPlainText();
}

}  // namespace pvtest
