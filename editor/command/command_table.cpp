#include "editor/command/command_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/command/command_handlers.h"
#include "editor/command/definitions.h"
#include "editor/command/entry_fields.h"
#include "editor/command/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/command/macro_files.h"
#include "editor/command/messages.h"
#include "editor/command/set_options.h"
#include "editor/command/prompts.h"
#include "editor/command/string_builtins.h"
#include "editor/command/system_builtins.h"
#include "editor/command/external_programs.h"
#include "editor/command/hex_dump.h"
#include "editor/links/converter_binding.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/document/redo_journal.h"
#include "editor/document/command_line_window.h"
#include "editor/document/typing_basics.h"
#include "editor/document/box_commands.h"
#include "editor/document/motion_commands.h"
#include "editor/document/marks.h"
#include "editor/document/block_operations.h"
#include "editor/document/clipboard.h"
#include "editor/document/search_commands.h"
#include "editor/document/replace_commands.h"
#include "editor/document/margins.h"
#include "editor/document/paraheader_commands.h"
#include "editor/document/reflow_commands.h"
#include "editor/document/vertical_text.h"
#include "editor/links/file_commands.h"
#include "editor/links/file_log.h"
#include "editor/links/context_help.h"
#include "editor/links/save_quit.h"
#include "editor/listings/listings.h"
#include "editor/phonetic/phonetic.h"
#include "editor/phrase/phrase.h"
#include "editor/symbols/symbol_table.h"
#include "editor/treeview/tree_view.h"
#include "editor/workview/workview.h"
#include "editor/bookmarks/bookmarks.h"
#include "editor/autosave/auto_backup.h"
#include "editor/proof/proof_commands.h"
#include "editor/proof/speller_binding.h"
#include "editor/host/window_position.h"
#include "editor/shell/screen_commands.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/list_browser.h"
#include "editor/document/sort_lines.h"
#include "editor/shell/text_windows.h"
#include "editor/host/mouse_hooks.h"
#include "platform/paths.h"
#include "editor/document/alignment.h"
#include "editor/menus/menu_model.h"
#include "editor/input/input_commands.h"
#include "editor/document/adjust_dialog.h"
#include "editor/sound/sound_commands.h"
#include "editor/import/dbf_import.h"
#include "editor/import/wks_import.h"
#include "editor/network/ftp_session.h"
#include "editor/network/http_download.h"
#include "editor/forms/form_commands.h"
#include "editor/xml/xml_commands.h"
#include "editor/print/font_list.h"
#include "editor/print/print_handoff.h"
#include "editor/dialogs/file_dialogs.h"
#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/recorder/keystroke_recorder.h"
#include "editor/recorder/query_commands.h"
#include "editor/recorder/stepping.h"
#include "editor/mail/mail_commands.h"
#include "editor/weblinks/link_follow.h"
#include "editor/weblinks/favourites.h"
#include "editor/office/office_commands.h"
#include "editor/fax/fax_commands.h"
#include "editor/dbimport/dabrix_link.h"

// Handlers owned by other files of the engine.
int cmd_edit(const char* text, int length);

CommandEntry command_table[COMMAND_TABLE_SIZE + 1] = {
    {"cd", 0, 0, cmd_cd},
    {"CD", 0, 0, cmd_cd},
    {"lcd", 0, 0, cmd_cd},
    {"md", 0, 0, cmd_md},
    {"MD", 0, 0, cmd_md},
    {"rd", 0, 0, cmd_rd},
    {"RD", 0, 0, cmd_rd},
    {"mdir", 0, 0, cmd_mdir},
    {"dir.load", 0, 0, cmd_dir_load},
    {"dir.mark", 0, 0, cmd_dir_mark},
    {"dir.marks", 0, 0, cmd_dir_marks},
    {"dir.reset", 0, 0, cmd_dir_reset},
    {"dir.delete", 0, 0, cmd_dir_delete},
    {"dir.up", 0, 0, cmd_dir_up},
    {"dir.down", 0, 0, cmd_dir_down},
    {"dir.view", 0, 0, cmd_dir_view},
    {"redir", 0, 0, cmd_redir},
    {"dir", 0, 0, cmd_dir},
    {"DIR", 0, 0, cmd_dir},
    {"edit", 0, 0, cmd_edit},
    {"EDIT", 0, 0, cmd_edit},
    {"savemark", 0, 0, cmd_savemark},
    {"e", 0, 0, cmd_edit},
    {"E", 0, 0, cmd_edit},
    {"file", 0, 0, cmd_file},
    {"FILE", 0, 0, cmd_file},
    {"save", 0, 0, cmd_save},
    {"SAVE", 0, 0, cmd_save},
    {"q", 0, 0, cmd_q},
    {"Q", 0, 0, cmd_q},
    {"quit", 0, 0, cmd_q},
    {"QUIT", 0, 0, cmd_q},
    {"force quit", 0, 0, cmd_q},
    {"all quit", 0, 0, cmd_all_quit},
    {"all save", 0, 0, cmd_all_save},
    {"n", 0, 0, cmd_n},
    {"N", 0, 0, cmd_n},
    {"name", 0, 0, cmd_n},
    {"rename", 0, 0, cmd_rename},
    {"insert", 0, 0, cmd_insert},
    {"last edit", 0, 0, cmd_last_edit},
    {"exist", 0, 0, cmd_exist},
    {"browse", 0, 0, cmd_browse},
    {"list", 0, 0, cmd_browse},
    {"recent file", 0, 0, cmd_recent_file},
    {"prev file", 0, 0, cmd_prev_file},
    {"copy", 0, 0, cmd_copy},
    {"move", 0, 0, cmd_copy},
    {"playwav", 0, 0, cmd_playwav},
    {"fontdlg", 0, 0, cmd_fontdlg},
    {"autobackupdlg", 0, 0, cmd_autobackupdlg},
    {"genfontlist", 0, 0, cmd_genfontlist},
    {"printdialog", 0, 0, cmd_printdialog},
    {"print", 0, 0, cmd_printdialog},
    {"printmark", 0, 0, cmd_printdialog},
    {"preview", 0, 0, cmd_printdialog},
    {"previewmark", 0, 0, cmd_printdialog},
    {"worddialog", 0, 0, cmd_worddialog},
    {"wordtotxt", 0, 0, cmd_wordtotxt},
    {"txttoword", 0, 0, cmd_txttoword},
    {"txttopdf", 0, 0, cmd_txttopdf},
    {"dabrixdialog", 0, 0, cmd_dabrixdialog},
    {"mail", 0, 0, cmd_mail},
    {"maildoc", 0, 0, cmd_mail},
    {"mailnew", 0, 0, cmd_mail},
    {"readmail", 0, 0, cmd_readmail},
    {"gotourl", 0, 0, cmd_gotourl},
    {"urllist", 0, 0, cmd_urllist},
    {"faxdialog", 0, 0, cmd_faxdialog},
    {"login", 0, 0, cmd_login},
    {"logout", 0, 0, cmd_logout},
    {"download", 0, 0, cmd_download},
    {"upload", 0, 0, cmd_upload},
    {"ftp.cd", 0, 0, cmd_ftp_cd},
    {"ftp.md", 0, 0, cmd_ftp_md},
    {"ftp.rd", 0, 0, cmd_ftp_rd},
    {"ftp.del", 0, 0, cmd_ftp_del},
    {"ftp.ren", 0, 0, cmd_ftp_ren},
    {"ftp.dir", 0, 0, cmd_ftp_dir},
    {"ls", 0, 0, cmd_ftp_dir},
    {"http.get", 0, 0, cmd_http_get},
    {"geturl", 0, 0, cmd_http_get},
    {"xml.use", 0, 0, cmd_xml_use},
    {"xml.load", 0, 0, cmd_xml_load},
    {"xml.save", 0, 0, cmd_xml_save},
    {"xml.repeat", 0, 0, cmd_xml_repeat},
    {"xml.get", 0, 0, cmd_xml_get},
    {"xml.getchild", 0, 0, cmd_xml_getchild},
    {"xml.getparent", 0, 0, cmd_xml_getparent},
    {"xml.getnext", 0, 0, cmd_xml_getnext},
    {"xml.count", 0, 0, cmd_xml_count},
    {"xml.root", 0, 0, cmd_xml_root},
    {"xml.tree", 0, 0, cmd_xml_tree},
    {"xml.locate", 0, 0, cmd_xml_locate},
    {"xml.replace", 0, 0, cmd_xml_replace},
    {"xml.insert", 0, 0, cmd_xml_insert},
    {"xml.delete", 0, 0, cmd_xml_delete},
    {"xml.add", 0, 0, cmd_xml_add},
    {"xml.copy", 0, 0, cmd_xml_copy},
    {"endtag", 0, 0, cmd_endtag},
    {"playnext", 0, 0, cmd_playnext},
    {"play", 0, 0, cmd_playnext},
    {"sound", 0, 0, cmd_sound},
    {"mdelay", 0, 0, cmd_mdelay},
    {"loadwks", 0, 0, cmd_loadwks},
    {"loaddbf", 0, 0, cmd_loaddbf},
    {"proof.toggle", 0, 0, cmd_proof_toggle},
    {"proof.addword", 0, 0, cmd_proof_addword},
    {"proof.setup", 0, 0, cmd_proof_setup},
    {"proof.nextstop", 0, 0, cmd_proof_nextstop},
    {"proof.sugestmenu", 0, 0, cmd_proof_sugestmenu},
    {"proof.addsugest", 0, 0, cmd_proof_addsugest},
    {"longline", 0, 0, cmd_longline},
    {"systemdir", 0, 0, cmd_systemdir},
    {"big5togb", 0, 0, cmd_big5togb},
    {"gbtobig5", 0, 0, cmd_gbtobig5},
    {"getcode", 0, 0, cmd_getcode},
    {"delete line", 0, 0, cmd_delete_line},
    {"undelete line", 0, 0, cmd_undelete_line},
    {"erase begin line", 0, 0, cmd_erase_begin_line},
    {"erase end line", 0, 0, cmd_erase_end_line},
    {"insert line", 0, 0, cmd_insert_line},
    {"join", 0, 0, cmd_join},
    {"exchange up", 0, 0, cmd_exchange_up},
    {"exchange down", 0, 0, cmd_exchange_down},
    {"line tab", 0, 0, cmd_line_tab},
    {"line backtab", 0, 0, cmd_line_tab},
    {"split", 0, 0, cmd_split},
    {"rubout", 0, 0, cmd_rubout},
    {"delete char", 0, 0, cmd_delete_char},
    {"undo", 0, 0, cmd_undo},
    {"redo", 0, 0, cmd_redo},
    {"begin line", 0, 0, cmd_begin_line},
    {"end line", 0, 0, cmd_end_line},
    {"up", 0, 0, cmd_up},
    {"down", 0, 0, cmd_down},
    {"left", 0, 0, cmd_left},
    {"right", 0, 0, cmd_right},
    {"page up", 0, 0, cmd_page_up},
    {"page down", 0, 0, cmd_page_down},
    {"tab", 0, 0, cmd_tab},
    {"backtab", 0, 0, cmd_backtab},
    {"insert toggle", 0, 0, cmd_insert_toggle},
    {"insert mode", 0, 0, cmd_insert_mode},
    {"replace mode", 0, 0, cmd_replace_mode},
    {"center line", 0, 0, cmd_center_line},
    {"first nonblank", 0, 0, cmd_first_nonblank},
    {"first nonblankplus", 0, 0, cmd_first_nonblankplus},
    {"position", 0, 0, cmd_position},
    {"column", 0, 0, cmd_column},
    {"cursor on", 0, 0, cmd_cursor_on},
    {"cursor off", 0, 0, cmd_cursor_off},
    {"line", 0, 0, cmd_line},
    {"find blank line", 0, 0, cmd_find_blank_line},
    {"find nonblank line", 0, 0, cmd_find_nonblank_line},
    {"top", 0, 0, cmd_top},
    {"bottom", 0, 0, cmd_bottom},
    {"left edge", 0, 0, cmd_left_edge},
    {"right edge", 0, 0, cmd_right_edge},
    {"top edge", 0, 0, cmd_top_edge},
    {"bottom edge", 0, 0, cmd_bottom_edge},
    {"tab word", 0, 0, cmd_tab_word},
    {"backtab word", 0, 0, cmd_backtab_word},
    {"begin word", 0, 0, cmd_begin_word},
    {"end word", 0, 0, cmd_end_word},
    {"scrollup", 0, 0, cmd_scrollup},
    {"scrolldown", 0, 0, cmd_scrolldown},
    {"scrollleft", 0, 0, cmd_scrollleft},
    {"scrollright", 0, 0, cmd_scrollright},
    {"mark block", 0, 0, cmd_mark_block},
    {"mark char", 0, 0, cmd_mark_char},
    {"mark line", 0, 0, cmd_mark_line},
    {"mark eol", 0, 0, cmd_mark_eol},
    {"mark word", 0, 0, cmd_mark_word},
    {"unmark", 0, 0, cmd_unmark},
    {"remark", 0, 0, cmd_remark},
    {"begin mark", 0, 0, cmd_begin_mark},
    {"end mark", 0, 0, cmd_end_mark},
    {"push mark", 0, 0, cmd_push_mark},
    {"pop mark", 0, 0, cmd_pop_mark},
    {"clear mark", 0, 0, cmd_clear_mark},
    {"copy mark", 0, 0, cmd_copy_mark},
    {"delete mark", 0, 0, cmd_delete_mark},
    {"move mark", 0, 0, cmd_move_mark},
    {"xmove mark", 0, 0, cmd_xmove_mark},
    {"overlay block", 0, 0, cmd_overlay_block},
    {"interchange mark", 0, 0, cmd_interchange_mark},
    {"fill", 0, 0, cmd_fill},
    {"shift mark", 0, 0, cmd_shift_mark},
    {"uppercase", 0, 0, cmd_uppercase},
    {"lowercase", 0, 0, cmd_uppercase},
    {"capitalize", 0, 0, cmd_uppercase},
    {"shift tab", 0, 0, cmd_shift_tab},
    {"shift backtab", 0, 0, cmd_shift_tab},
    {"shift left", 0, 0, cmd_shift_tab},
    {"shift right", 0, 0, cmd_shift_tab},
    {"shift up", 0, 0, cmd_shift_tab},
    {"shift down", 0, 0, cmd_shift_tab},
    {"cut clipboard", 0, 0, cmd_cut_clipboard},
    {"copy clipboard", 0, 0, cmd_copy_clipboard},
    {"paste clipboard", 0, 0, cmd_paste_clipboard},
    {"cursor data", 0, 0, cmd_cursor_data},
    {"copy from command", 0, 0, cmd_copy_from_command},
    {"command history", 0, 0, cmd_command_history},
    {"previous command", 0, 0, cmd_previous_command},
    {"next command", 0, 0, cmd_next_command},
    {"copy to command", 0, 0, cmd_copy_to_command},
    {"command toggle", 0, 0, cmd_command_toggle},
    {"cursor command", 0, 0, cmd_cursor_command},
    {"execute", 0, 0, cmd_execute},
    {"adjust", 0, 0, cmd_adjust},
    {"center in margins", 0, 0, cmd_center_in_margins},
    {"setadjust", 0, 0, cmd_setadjust},
    {"clear char", 0, 0, cmd_clear_char},
    {"clear grid", 0, 0, cmd_clear_grid},
    {"vtoh", 0, 0, cmd_vtoh},
    {"htov", 0, 0, cmd_htov},
    {"sort", 0, 0, cmd_sort},
    {"right bracket", 0, 0, cmd_right_bracket},
    {"left bracket", 0, 0, cmd_left_bracket},
    {"search", 0, 0, cmd_search},
    {"find next", 0, 0, cmd_find_next},
    {"find prev", 0, 0, cmd_find_prev},
    {"match", 0, 0, cmd_match},
    {"goto found line", 0, 0, cmd_goto_found_line},
    {"help", 0, 0, cmd_help},
    {"replace", 0, 0, cmd_replace},
    {"left margin", 0, 0, cmd_left_margin},
    {"right margin", 0, 0, cmd_right_margin},
    {"paragraph margin", 0, 0, cmd_paragraph_margin},
    {"indent", 0, 0, cmd_indent},
    {"reflow", 0, 0, cmd_reflow},
    {"force reflow", 0, 0, cmd_force_reflow},
    {"next paraheader", 0, 0, cmd_next_paraheader},
    {"first paraheader", 0, 0, cmd_first_paraheader},
    {"box", 0, 0, cmd_box},
    {"draw hline", 0, 0, cmd_draw_hline},
    {"draw vline", 0, 0, cmd_draw_hline},
    {"draw box", 0, 0, cmd_draw_box},
    {"erase box", 0, 0, cmd_draw_box},
    {"select border", 0, 0, cmd_select_border},
    {"enlarge vgrid", 0, 0, cmd_enlarge_vgrid},
    {"enlarge hgrid", 0, 0, cmd_enlarge_hgrid},
    {"draw up", 0, 0, cmd_draw_up},
    {"draw down", 0, 0, cmd_draw_up},
    {"draw left", 0, 0, cmd_draw_up},
    {"draw right", 0, 0, cmd_draw_up},
    {"draw", 0, 0, cmd_draw},
    {"border", 0, 0, cmd_border},
    {"form", 0, 0, cmd_form},
    {"free form", 0, 0, cmd_free_form},
    {"prev field", 0, 0, cmd_prev_field},
    {"next field", 0, 0, cmd_next_field},
    {"top field", 0, 0, cmd_top_field},
    {"bottom field", 0, 0, cmd_bottom_field},
    {"begin field", 0, 0, cmd_begin_field},
    {"end field", 0, 0, cmd_end_field},
    {"field fnb", 0, 0, cmd_field_fnb},
    {"first field", 0, 0, cmd_first_field},
    {"last field", 0, 0, cmd_last_field},
    {"field up", 0, 0, cmd_field_up},
    {"field down", 0, 0, cmd_field_up},
    {"field left", 0, 0, cmd_field_up},
    {"field right", 0, 0, cmd_field_up},
    {"field pgup", 0, 0, cmd_field_pgup},
    {"field pgdn", 0, 0, cmd_field_pgdn},
    {"mark as form", 0, 0, cmd_mark_as_form},
    {"force form", 0, 0, cmd_force_form},
    {"field", 0, 0, cmd_field},
    {"do", 0, 0, cmd_do},
    {"repeat", 0, 0, cmd_repeat},
    {"if", 0, 0, cmd_if},
    {"elseif", 0, 0, cmd_elseif},
    {"else", 0, 0, cmd_if},
    {"break", 0, 0, cmd_break},
    {"continue", 0, 0, cmd_continue},
    {"enddef", 0, 0, cmd_enddef},
    {"end", 0, 0, cmd_end},
    {"put", 0, 0, cmd_put},
    {"def", 0, 0, cmd_def},
    {"xdef", 0, 0, cmd_xdef},
    {"key", 0, 0, cmd_key},
    {"escape", 0, 0, cmd_escape},
    {"set", 0, 0, cmd_set},
    {"SET", 0, 0, cmd_set},
    {"message", 0, 0, cmd_message},
    {"hint", 0, 0, cmd_message},
    {"contexthelp", 0, 0, cmd_contexthelp},
    {"m", 0, 0, cmd_m},
    {"M", 0, 0, cmd_m},
    {"macro", 0, 0, cmd_m},
    {"unload", 0, 0, cmd_m},
    {"next entry", 0, 0, cmd_next_entry},
    {"waitkey", 0, 0, cmd_waitkey},
    {"input", 0, 0, cmd_input},
    {"check event", 0, 0, cmd_check_event},
    {"strstr", 0, 0, cmd_strstr},
    {"strleft", 0, 0, cmd_strleft},
    {"strright", 0, 0, cmd_strleft},
    {"strmiddle", 0, 0, cmd_strleft},
    {"strupr", 0, 0, cmd_strupr},
    {"strlwr", 0, 0, cmd_strupr},
    {"strlen", 0, 0, cmd_strlen},
    {"strcmp", 0, 0, cmd_strcmp},
    {"atod", 0, 0, cmd_atod},
    {"htod", 0, 0, cmd_htod},
    {"dtoh", 0, 0, cmd_dtoh},
    {"beep", 0, 0, cmd_beep},
    {"delay", 0, 0, cmd_delay},
    {"asc", 0, 0, cmd_asc},
    {"random", 0, 0, cmd_random},
    {"null", 0, 0, cmd_null},
    {"win", 0, 0, cmd_win},
    {"dos", 0, 0, cmd_dos},
    {"getenv", 0, 0, cmd_getenv},
    {"cal", 0, 0, cmd_cal},
    {"mul", 0, 0, cmd_mul},
    {"sum", 0, 0, cmd_mul},
    {"avg", 0, 0, cmd_mul},
    {"dump", 0, 0, cmd_dump},
    {"eb", 0, 0, cmd_eb},
    {"rundll", 0, 0, cmd_rundll},
    {"writeini", 0, 0, cmd_writeini},
    {"getini", 0, 0, cmd_getini},
    {"getreg", 0, 0, cmd_getreg},
    {"writereg", 0, 0, cmd_writereg},
    {"delreg", 0, 0, cmd_delreg},
    {"shellexec", 0, 0, cmd_shellexec},
    {"message_yn", 0, 0, cmd_message_yn},
    {"message_ok2", 0, 0, cmd_message_ok2},
    {"message_ok", 0, 0, cmd_message_ok2},
    {"filedlg", 0, 0, cmd_filedlg},
    {"filesdlg", 0, 0, cmd_filedlg},
    {"savedlg", 0, 0, cmd_savedlg},
    {"open_message", 0, 0, cmd_open_message},
    {"change_message", 0, 0, cmd_change_message},
    {"close_message", 0, 0, cmd_close_message},
    {"dialogbox", 0, 0, cmd_dialogbox},
    {"enddialog", 0, 0, cmd_enddialog},
    {"pushbutton", 0, 0, cmd_pushbutton},
    {"defpushbutton", 0, 0, cmd_pushbutton},
    {"checkbox", 0, 0, cmd_pushbutton},
    {"groupbox", 0, 0, cmd_pushbutton},
    {"radiobutton", 0, 0, cmd_pushbutton},
    {"combobox", 0, 0, cmd_pushbutton},
    {"listbox", 0, 0, cmd_pushbutton},
    {"icon", 0, 0, cmd_pushbutton},
    {"edittext", 0, 0, cmd_pushbutton},
    {"ltext", 0, 0, cmd_pushbutton},
    {"rtext", 0, 0, cmd_pushbutton},
    {"ctext", 0, 0, cmd_pushbutton},
    {"resetdialog", 0, 0, cmd_resetdialog},
    {"dlg.setcheck", 0, 0, cmd_dlg_setcheck},
    {"setcheck", 0, 0, cmd_dlg_setcheck},
    {"dlg.setcursel", 0, 0, cmd_dlg_setcursel},
    {"setcursel", 0, 0, cmd_dlg_setcursel},
    {"dlg.setfont", 0, 0, cmd_dlg_setfont},
    {"dialogfont", 0, 0, cmd_dlg_setfont},
    {"dlg.gettext", 0, 0, cmd_dlg_gettext},
    {"getdlgtext", 0, 0, cmd_dlg_gettext},
    {"dlg.settext", 0, 0, cmd_dlg_settext},
    {"setdlgtext", 0, 0, cmd_dlg_settext},
    {"dlg.resetnext", 0, 0, cmd_dlg_resetnext},
    {"resetnextitem", 0, 0, cmd_dlg_resetnext},
    {"?", 0, 0, cmd_query},
    {"repeat key", 0, 0, cmd_repeat_key},
    {"demo slow", 0, 0, cmd_demo_slow},
    {"demo fast", 0, 0, cmd_demo_slow},
    {"demo step", 0, 0, cmd_demo_slow},
    {"demo end", 0, 0, cmd_demo_end},
    {"enddemo", 0, 0, cmd_demo_end},
    {"debug", 0, 0, cmd_debug},
    {"enddebug", 0, 0, cmd_debug},
    {"record", 0, 0, cmd_record},
    {"playback", 0, 0, cmd_playback},
    {"windowpos", 0, 0, cmd_windowpos},
    {"redraw", 0, 0, cmd_redraw},
    {"areacolor", 0, 0, cmd_areacolor},
    {"marktowin", 0, 0, cmd_marktowin},
    {"window", 0, 0, cmd_window},
    {"close", 0, 0, cmd_close},
    {"split screen", 0, 0, cmd_split_screen},
    {"next window", 0, 0, cmd_next_window},
    {"zoom window", 0, 0, cmd_zoom_window},
    {"write", 0, 0, cmd_write},
    {"getimm", 0, 0, cmd_getimm},
    {"changeimm", 0, 0, cmd_changeimm},
    {"selectimm", 0, 0, cmd_selectimm},
    {"immdic", 0, 0, cmd_immdic},
    {"push input", 0, 0, cmd_push_input},
    {"pop input", 0, 0, cmd_pop_input},
    {"mark dragblock", 0, 0, cmd_mark_dragblock},
    {"mark dragline", 0, 0, cmd_mark_dragline},
    {"mark dragchar", 0, 0, cmd_mark_dragchar},
    {"goto mouse", 0, 0, cmd_goto_mouse},
    {"phon", 0, 0, cmd_phon},
    {"phrasedialog", 0, 0, cmd_phrasedialog},
    {"getphrase", 0, 0, cmd_getphrase},
    {"phrase", 0, 0, cmd_phrasedialog},
    {"phrases", 0, 0, cmd_phrases},
    {"workview.add", 0, 0, cmd_workview_add},
    {"workview.del", 0, 0, cmd_workview_del},
    {"workview.list", 0, 0, cmd_workview_list},
    {"menu end", 0, 0, cmd_menu_end},
    {"menu", 0, 0, cmd_menu},
    {"item", 0, 0, cmd_item},
    {"menu2d", 0, 0, cmd_menu2d},
    {"setmenuitem", 0, 0, cmd_setmenuitem},
    {"popupmenu", 0, 0, cmd_popupmenu},
    {"poppntcode", 0, 0, cmd_poppntcode},
    {"pulldown", 0, 0, cmd_pulldown},
    {"systest", 0, 0, cmd_systest},
    {"symbol table", 0, 0, cmd_symbol_table},
    {"treeview", 0, 0, cmd_treeview},
    {"xdel", 0, 0, cmd_xdel},
    {"del", 0, 0, cmd_xdel},
    {"erase", 0, 0, cmd_xdel},
    {"here", 0, 0, cmd_here},
    {"ret", 0, 0, cmd_ret},
    {nullptr, 0, 0, nullptr},
};

int command_count = 0;
BlockKeywordHashes block_keyword_hashes;
UserMacro* user_macros = nullptr;
UserMacro* current_definition = nullptr;

namespace {

bool ends_word(char c) { return c == '\0' || c == ' ' || c == ']'; }

int compare_command_entries(const void* a, const void* b) {
  const auto* x = static_cast<const CommandEntry*>(a);
  const auto* y = static_cast<const CommandEntry*>(b);
  const auto hx = static_cast<std::uint32_t>(x->hash), hy = static_cast<std::uint32_t>(y->hash);
  if (hx != hy) return hx < hy ? -1 : 1;
  if (x->length != y->length) return x->length > y->length ? -1 : 1;
  return std::strcmp(x->keyword, y->keyword);  // a stable order for equal rows
}

}  // namespace

std::int32_t command_hash(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && word[n] != '\0' && word[n] != ' ' && word[n] != '=' && word[n] != ']') ++n;
  if (n == 0) return 0;
  auto at = [&](std::size_t j) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(word[j])));
  };
  std::uint32_t sum = 0;
  if (n < 7) {
    for (std::size_t j = 0; j < std::min<std::size_t>(3, n); ++j) sum += at(j) << j;
    if (n > 3) sum += at(n - 1) << 3;
  } else {
    sum = at(0) + (at(2) << 1) + (at(4) << 2) + (at(6) << 3);
  }
  return static_cast<std::int32_t>(sum * at(0));
}

std::int32_t command_hash(const char* text) {
  return command_hash(std::string_view(text, std::strlen(text)));
}

void init_command_table() {
  int n = 0;
  for (CommandEntry* row = command_table; row->keyword; ++row, ++n) {
    row->length = static_cast<std::uint16_t>(std::strlen(row->keyword));
    row->hash = command_hash(row->keyword);
    const std::string_view k = row->keyword;
    if (k == "if") block_keyword_hashes.if_ = row->hash;
    else if (k == "elseif") block_keyword_hashes.elseif = row->hash;
    else if (k == "else") block_keyword_hashes.else_ = row->hash;
    else if (k == "end") block_keyword_hashes.end = row->hash;
    else if (k == "do") block_keyword_hashes.do_ = row->hash;
    else if (k == "repeat") block_keyword_hashes.repeat = row->hash;
    else if (k == "def") block_keyword_hashes.def = row->hash;
    else if (k == "xdef") block_keyword_hashes.xdef = row->hash;
    else if (k == "xml.repeat") block_keyword_hashes.xml_repeat = row->hash;
  }
  command_count = n;
  std::qsort(command_table, static_cast<std::size_t>(n), sizeof(CommandEntry), compare_command_entries);
}

int find_builtin_command(std::int32_t hash, const char* text) {
  int lo = 0, hi = command_count - 1, found = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (command_table[mid].hash == hash) {
      found = mid;
      break;
    }
    if (command_table[mid].hash < hash) lo = mid + 1;
    else hi = mid - 1;
  }
  if (found < 0) return -1;
  while (found > 0 && command_table[found - 1].hash == hash) --found;
  for (int i = found; i < command_count && command_table[i].hash == hash; ++i) {
    const CommandEntry& row = command_table[i];
    if (std::strncmp(row.keyword, text, row.length) == 0 && ends_word(text[row.length]))
      return i;
  }
  return -1;
}

int find_user_macro(std::int32_t hash, const char* text, int run) {
  for (UserMacro* m = user_macros; m; m = m->next) {
    if (m->hash != hash) continue;
    if (std::strncmp(m->name.c_str(), text, static_cast<std::size_t>(m->name_length)) != 0) continue;
    if (!ends_word(text[m->name_length])) continue;
    error_number = 0;
    if (run) return execute_macro_text(m->text, std::abs(m->text_length));
    current_definition = m;
    return 0;
  }
  return -1;
}

UserMacro* define_user_macro(std::string_view name, std::string_view text) {
  UserMacro* m = user_macros;
  UserMacro** tail = &user_macros;
  for (; m; tail = &m->next, m = m->next)
    if (platform::equals_ignore_case(m->name, name)) break;
  if (!m) {
    m = new UserMacro;
    m->name.assign(name);
    m->name_length = static_cast<int>(name.size());
    m->hash = command_hash(name);
    *tail = m;
  }
  m->owned.assign(text);
  m->text = m->owned.c_str();
  m->text_length = -static_cast<int>(m->owned.size());
  current_definition = m;
  return m;
}

void free_user_macros() {
  while (user_macros) {
    UserMacro* m = user_macros;
    user_macros = m->next;
    delete m;
  }
  current_definition = nullptr;
}

