#pragma once
// The scratch table a print template is read into before it is printed: one row per template
// line in the one character field "Code", in the user's own file CDRV4 + "P_" + user code, so
// that stations and users never share it. The ticket and the batch label both use it, under the
// alias "DocPrn".

#include "data/context.h"
#include "data/table/workspace.h"

namespace blend {

inline constexpr const char* kTemplateAlias = "DocPrn";

// How long a print waits for its scratch table while another station of the same user holds it.
inline constexpr double kTemplateScratchWait = 10;

// Makes the user's scratch table anew with a "Code" field of `width` characters and opens it
// alone under kTemplateAlias, current and empty, waiting up to kTemplateScratchWait seconds
// while a station of the same user has it. Null when it could not be had in that time, or could
// not be made at all (the reason reported); the caller tells the operator.
Table* openTemplateScratch(Context& ctx, Workspace& ws, int width);

// The same for any scratch table of lines: `file` (CDRV4 and a name, no extension) made anew
// with a "Code" field of `width` and opened alone under `alias`, waiting up to `waitSeconds`.
// Reports keep their definition this way.
Table* openLinesScratch(Context& ctx, Workspace& ws, const std::string& file,
                        std::string_view alias, int width, double waitSeconds);

}  // namespace blend
