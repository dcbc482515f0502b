// The player's key map in terms of key presses, and the key list it shows.
#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/key_map.h"
#include "ui/widgets/key_list_panel.h"

namespace vexa {

class PlayerKeys {
public:
    // Key names Qt cannot read are left out, each said in `unreadable()` with its line.
    explicit PlayerKeys(const KeyMap& map = KeyMap());

    std::optional<PlayerAction> actionFor(const QKeyEvent& event) const;
    std::vector<KeyListPanel::Row> rows() const;
    // The keys of `action`, as a control that performs it shows them.
    QList<QKeySequence> sequencesOf(PlayerAction action) const;
    const QStringList& unreadable() const { return unreadable_; }

private:
    std::map<int, PlayerAction> byKey_;  // combined key and modifiers
    std::map<PlayerAction, QList<QKeySequence>> sequences_;
    std::vector<KeyListPanel::Row> rows_;
    QStringList unreadable_;
};

// The keys every player goes by: the defaults until the user's map has been read (off the GUI
// thread, at launch), then that map, also in a player opened before it came. GUI thread only.
class CurrentKeys {
public:
    const PlayerKeys& get() const { return *keys_; }
    std::shared_ptr<const PlayerKeys> shared() const { return keys_; }
    void set(std::shared_ptr<const PlayerKeys> keys) { keys_ = std::move(keys); }

private:
    std::shared_ptr<const PlayerKeys> keys_ = std::make_shared<const PlayerKeys>();
};

}  // namespace vexa
