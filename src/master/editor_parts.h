#pragma once
// What the code-table editors build their dialogs from.

#include <QString>
#include <functional>
#include <string_view>

#include "data/context.h"
#include "data/table/access.h"

namespace blend {

class Dialog;
class Table;
class TableGrid;
class PictureButton;
class Workspace;
struct Field;

// Puts the table where an editor takes its buffers from: the blank record when adding, the
// current record when editing. Editing on the blank record tells the operator there is nothing
// to edit and answers false.
bool standOnEditedRecord(Context& ctx, Table& table, bool adding);

// Writes what the editor holds to the current table: an append (after which the grid goes to
// the new record) or an update of the edited record. When the write does not go through (a
// value the table refuses, a failed write; the cause has been reported) the operator is told
// that nothing was saved. True when saved.
bool saveEdited(Context& ctx, Workspace& tables, bool adding, const AssignFields& assign,
                TableGrid& grid, std::string_view codeExpression);

// The entry picture of a numeric field: "9999999.99" for width 10 with 2 decimals.
QString numberPicture(const Field& field);

// A 44 x 44 picture button of an editor; tooltip in UTF-8.
PictureButton* editorButton(Dialog& dialog, const char* name, const char* picture,
                            const char* tooltip, std::function<void()> onClick);

}  // namespace blend
