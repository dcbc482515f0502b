/*
 * Turns the key map's names into key presses: each name is parsed as portable text, refused ones
 * are listed with their line, and accepted ones fill a lookup by combined key and modifiers, each
 * action's sequences and a key-list row; `actionFor` folds a live press the same way, so both meet
 * on one number.
 */
#include "ui/player/player_keys.h"

#include <QKeySequence>

namespace vexa {
namespace {

// A symbol typed with Shift ("?", "[" on some layouts) arrives with the Shift modifier, yet is
// named without it; letters and named keys keep it, so "Shift+Right" stays its own binding.
int combined(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keypad keys match the same binding as the main row.
    modifiers &= ~Qt::KeypadModifier;
    // Keys below Escape are printable; letters excluded, so "?" with Shift folds to plain "?".
    const bool symbol = key < Qt::Key_Escape && !(key >= Qt::Key_A && key <= Qt::Key_Z);
    if (symbol) {
        modifiers &= ~Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, key).toCombined();
}

}  // namespace

PlayerKeys::PlayerKeys(const KeyMap& map) {
    for (const PlayerActionInfo& info : playerActions()) {
        QStringList shown;
        for (const std::string& name : map.keysOf(info.action)) {
            const QKeySequence sequence =
                QKeySequence::fromString(QString::fromStdString(name), QKeySequence::PortableText);
            // A name giving several chords, none, or an unknown key is refused.
            if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
                unreadable_ << QString("line %1: unknown key \"%2\" for %3")
                                   .arg(map.lineOf(info.action))
                                   .arg(QString::fromStdString(name), info.name);
                continue;
            }
            // A key named for two actions keeps the one read later.
            byKey_[combined(sequence[0].key(), sequence[0].keyboardModifiers())] = info.action;
            sequences_[info.action] << sequence;
            shown << sequence.toString(QKeySequence::NativeText);
        }
        // Every action gets a row, empty when no key was readable.
        rows_.emplace_back(shown.join(", "), QString::fromUtf8(info.description));
    }
}

std::optional<PlayerAction> PlayerKeys::actionFor(const QKeyEvent& event) const {
    const auto found = byKey_.find(combined(static_cast<Qt::Key>(event.key()), event.modifiers()));
    if (found == byKey_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<KeyListPanel::Row> PlayerKeys::rows() const {
    return rows_;
}

QList<QKeySequence> PlayerKeys::sequencesOf(PlayerAction action) const {
    const auto found = sequences_.find(action);
    return found == sequences_.end() ? QList<QKeySequence>() : found->second;
}

}  // namespace vexa
