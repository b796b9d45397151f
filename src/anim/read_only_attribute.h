#pragma once
// Scene-authoring decoration: the field is shown but not editable. No run-time behaviour.
struct ReadOnlyAttribute {};
