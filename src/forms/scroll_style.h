#pragma once

// Which scroll bars a memo or grid shows (when its content needs them).
enum class ScrollStyle { None, Horizontal, Vertical, Both };
