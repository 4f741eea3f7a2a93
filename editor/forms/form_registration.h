#pragma once
// The forms' start state: the field variables and the hooks through which
// the rooms below reach the forms.

void register_forms();
