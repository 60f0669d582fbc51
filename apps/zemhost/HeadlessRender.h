// Renders a drawing or model without any window through the document model: prepares a
// document, points a view at the drawing and lets the library render pass by pass, printing a
// progress line, then writes the image in the format its extension names. The calling thread
// waits; the library's render thread calls back into the view.
#pragma once

#include "CommandLine.h"

class HeadlessRender {
public:
    // Returns one of CommandLine's exit codes; messages go to stderr, and so does the progress
    // when stderr is a terminal; the closing summary goes to stdout.
    static int run(const CommandLine& cmd);
    // Whether an image can be written at `path` (its folder exists and takes files, and a file
    // there may be replaced); false with the reason in *why.
    static bool canWrite(const QString& path, QString* why);

    // The document model's engine number for a name ("standard", "path", "hybrid") or a number.
    static std::optional<int> engineNumber(const QString& name);
};
