/*
 * Puts the form state back to empty and installs the getters and hooks through which the rest of
 * the editor reaches the forms; running it again discards any fields still held.
 */
#include "editor/forms/form_registration.h"

#include "editor/command/entry_fields.h"
#include "editor/forms/auto_form.h"
#include "editor/forms/form_commands.h"
#include "editor/forms/form_editing.h"
#include "editor/forms/form_fields.h"
#include "editor/forms/table_list.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"

void register_forms() {
  drop_form_fields();
  form_state = FormState{};
  register_field_variables();
  auto_form_hook = auto_form_on_table;
  form_switch_hook = [](Document*) { cmd_form(nullptr, -1); };
  form_close_hook = [](Document* doc) { forget_form_document(doc); };
  table_save_hook = save_table_definition;
  reset_auto_form();
}
