#pragma once

#include <memory>

#include "links/link_factory.h"
#include "session/session_engine.h"

namespace pvtest {

// Links made as the engine makes them, then tuned by `tune` when they are of class L (a
// shorter connect bound, a fake modem): for SessionEngine::SetLinkMaker.
template <class L, class F>
pv::LinkMaker Tuned(F tune) {
    return [tune](const pv::LinkTarget& target) {
        std::unique_ptr<pv::Link> link = pv::MakeLink(target);
        if (auto* l = dynamic_cast<L*>(link.get())) {
            tune(*l);
        }
        return link;
    };
}

// The engine holds a link and that link is open.
inline bool LinkOpen(const pv::SessionEngine& e) {
    return e.CurrentLink() && e.CurrentLink()->IsOpen();
}

// The descriptor of the engine's link; -1 while it holds none.
inline int LinkFd(const pv::SessionEngine& e) {
    return e.CurrentLink() ? e.CurrentLink()->Fd() : -1;
}

}  // namespace pvtest
