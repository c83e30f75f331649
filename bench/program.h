#pragma once
// The program's process-wide set-up, as start-up does it, for a benchmark's
// main: an offscreen screen unless another is asked for, the heap's policy,
// the resources, the HTTP client and the posting context. It lives as long as main.

#include "net/http.h"
#include "res/resources.h"
#include "work/heap.h"
#include "work/ui_thread.h"

#include <QApplication>

namespace lumikko::bench {

class Program {
public:
    Program(int& argc, char** argv)
        : app_(offscreen_unless_set(argc), argv) {
        keep_heap_compact();
        init_resources();
        init_http();
        make_ui_context();
    }

private:
    static int& offscreen_unless_set(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication app_;
};

} // namespace lumikko::bench
