// The headless game: balls in plain memory, the window's tick order without a window.
#include "game/headless_game.h"

#include <algorithm>

HeadlessGame::HeadlessGame(PackingKind kind, int skill, std::uint32_t seed)
    : rules(PackingOf(kind), *this) {
    SeedGameGenerators(seed, random15, random31);
    rules.random15 = &random15;
    rules.random31 = &random31;
    rules.skill = skill;
}

namespace {

bool Still(const DrizzleBall& b) {
    return b.state == Resting && b.vx == 0 && b.vy == 0 && b.vz == 0;
}

}  // namespace

DrizzleBall* HeadlessGame::MakeBall(int colour) {
    DrizzleBall* ball;
    if (free_.empty()) {
        ball = &pool_.emplace_back();
        ball->slot = static_cast<std::int32_t>(pool_.size() - 1);
        made_.push_back(0);
        inAwake_.push_back(0);
        parking_.emplace_back();
    } else {
        ball = free_.back();
        free_.pop_back();
        const std::int32_t slot = ball->slot;
        *ball = DrizzleBall{};
        ball->slot = slot;
    }
    ball->colour = colour;
    ball->live = true;
    order_.push_back(ball);
    // The newest ball updates last, so it goes to the end of both lists.
    made_[std::size_t(ball->slot)] = ++madeCount_;
    inAwake_[std::size_t(ball->slot)] = 1;
    awake_.push_back({madeCount_, ball});
    return ball;
}

void HeadlessGame::DestroyBall(DrizzleBall* ball) {
    auto it = std::find(order_.begin(), order_.end(), ball);
    if (it == order_.end()) return;
    order_.erase(it);
    if (inAwake_[std::size_t(ball->slot)]) {
        if (parking_[std::size_t(ball->slot)].parked) {
            Unpark(*ball, -1);
        } else {
            const auto isBall = [ball](const Awake& a) { return a.ball == ball; };
            std::erase_if(awake_, isBall);
            std::erase_if(woken_, isBall);
            std::erase_if(late_, isBall);
        }
        inAwake_[std::size_t(ball->slot)] = 0;
    }
    ball->live = false;
    free_.push_back(ball);
}

void HeadlessGame::BallWoke(DrizzleBall& ball) {
    const std::size_t slot = std::size_t(ball.slot);
    if (parking_[slot].parked) {
        Unpark(ball, -1);  // the rules have just set its state and counter
    } else if (inAwake_[slot]) {
        return;
    }
    inAwake_[slot] = 1;
    // A ball released under a full cell parks at once: its first update would only count.
    if (!Park(ball)) woken_.push_back({made_[slot], &ball});
}

void HeadlessGame::BallLookChanged(DrizzleBall& ball) {
    // The game logic stops a ball (a highlight, the end of the game) and then sets its look:
    // a parked ball takes the counter its updates so far would have left it, and leaves the
    // pass at the next one.
    const std::size_t slot = std::size_t(ball.slot);
    if (!parking_[slot].parked) return;
    Unpark(ball, std::int64_t(passes_ - parking_[slot].pass));
    woken_.push_back({made_[slot], &ball});
}

bool HeadlessGame::Park(DrizzleBall& b) {
    static_assert(DrizzleRules::kWaitingLimit + 1 <= int(std::tuple_size_v<decltype(expiring_)>));
    // Only a ball standing still whose wait runs out within the next kWaitingLimit + 1
    // updates (a counter set elsewhere may lie outside).
    if (b.vx != 0 || b.vy != 0 || b.vz != 0) return false;
    if (b.tickCounter < 0 || b.tickCounter > DrizzleRules::kWaitingLimit) return false;
    const DrizzlePacking& packing = rules.packing;
    int watched[2] = {-1, -1};
    int i;
    if (b.state == Waiting && !packing.ClimbsByHops()) {
        i = packing.CellAt(b.x, b.y);
        watched[0] = i - kBoardWidth;
    } else if (b.state == HexWaiting) {
        // A hop goes up-right or up-left (or two rows up, but only with up-right free).
        i = packing.CellAt(b.x, b.y);
        watched[0] = packing.NeighbourIndex(i, kUpRight);
        watched[1] = packing.NeighbourIndex(i, kUpLeft);
    } else {
        return false;
    }
    // An emptied cell finds the balls parked below it in its own cell's row below: it looks
    // at the three cells there, so a parked ball must hold the cell it stands in, and look
    // only at cells in reach.
    if (i < 0 || i >= kCellCount || rules.cells[std::size_t(i)] != &b) return false;
    for (int& cell : watched) {
        if (cell < 0 || cell >= kCellCount) {
            cell = -1;  // off the board: never free
        } else if (!rules.cells[std::size_t(cell)] || i - cell < kBoardWidth - 1 ||
                   i - cell > kBoardWidth + 1) {
            return false;
        }
    }
    Parking& p = parking_[std::size_t(b.slot)];
    p.parked = true;
    ++parkedCount_;
    p.counter = b.tickCounter;
    p.pass = passes_;
    p.watched[0] = watched[0];
    p.watched[1] = watched[1];
    // The update that takes the counter past the limit rests the ball.
    const std::uint64_t runsOut =
        passes_ + std::uint64_t(DrizzleRules::kWaitingLimit + 1 - b.tickCounter);
    expiring_[runsOut % expiring_.size()].push_back(&b);
    return true;
}

void HeadlessGame::Unpark(DrizzleBall& b, std::int64_t updates) {
    Parking& p = parking_[std::size_t(b.slot)];
    p.parked = false;
    --parkedCount_;
    if (updates >= 0) b.tickCounter = p.counter + std::int32_t(updates);
}

void HeadlessGame::ExpireParked() {
    auto& list = expiring_[passes_ % expiring_.size()];
    for (DrizzleBall* b : list) {
        const Parking& p = parking_[std::size_t(b->slot)];
        if (!p.parked ||
            p.pass + std::uint64_t(DrizzleRules::kWaitingLimit + 1 - p.counter) != passes_)
            continue;
        Unpark(*b, std::int64_t(passes_ - p.pass));
        // Its update in this pass would change nothing but this; it is still now.
        b->state = Resting;
        inAwake_[std::size_t(b->slot)] = 0;
    }
    list.clear();
}

void HeadlessGame::CellEmptied(int cell) {
    if (parkedCount_ == 0) return;
    for (int below = cell + kBoardWidth - 1; below <= cell + kBoardWidth + 1; ++below) {
        if (below < 0 || below >= kCellCount) continue;
        DrizzleBall* b = rules.cells[std::size_t(below)];
        if (!b) continue;
        const std::size_t slot = std::size_t(b->slot);
        const Parking& p = parking_[slot];
        if (!p.parked || (p.watched[0] != cell && p.watched[1] != cell)) continue;
        const std::uint64_t updatesDone = passes_ - p.pass;
        const Awake a{made_[slot], b};
        if (inPass_ && a.made > passMade_) {
            // Its place in this pass is still to come: it updates there and sees the cell.
            Unpark(*b, std::int64_t(updatesDone) - 1);
            const auto later = [](const Awake& x, const Awake& y) { return x.made > y.made; };
            late_.insert(std::upper_bound(late_.begin(), late_.end(), a, later), a);
        } else {
            Unpark(*b, std::int64_t(updatesDone));
            woken_.push_back(a);
        }
    }
}

int HeadlessGame::CountClimbing(const Cells&) const {
    // A climbing ball is never still, so it is in the pass's list (a parked ball waits).
    int climbing = 0;
    for (const auto* list : {&awake_, &woken_})
        for (const Awake& a : *list) climbing += a.ball->state == Rising || a.ball->state == Hopping;
    return climbing;
}

bool HeadlessGame::AnyMoving(const Cells&) const {
    // A ball not at rest is never still, so it is in the pass's lists or parked; every ball
    // is on the board.
    if (parkedCount_ > 0) return true;
    for (const auto* list : {&awake_, &woken_, &late_})
        for (const Awake& a : *list)
            if (a.ball->state != Resting) return true;
    return false;
}

void HeadlessGame::PointerPosition(int& x, int& y) {
    x = pointerX;
    y = pointerY;
}

void HeadlessGame::PassBall(const Awake& a) {
    DrizzleBall& ball = *a.ball;
    passMade_ = a.made;
    if (!Still(ball)) rules.UpdateBall(ball);
    if (Still(ball)) {
        inAwake_[std::size_t(ball.slot)] = 0;
    } else if (!Park(ball)) {
        next_.push_back(a);
    }
}

void HeadlessGame::Tick() {
    ++ticks;
    if (!rules.GameTick()) return;
    // Balls are made, destroyed and set going only by the game logic, and a ball's update
    // changes no other ball; it only empties a cell that a parked ball may be waiting for.
    // A still, resting ball's update does nothing; it leaves the list until the game logic
    // sets it going.
    ++passes_;
    ExpireParked();
    if (!woken_.empty()) {
        const auto later = [](const Awake& x, const Awake& y) { return x.made > y.made; };
        std::sort(woken_.begin(), woken_.end(), later);
        late_.swap(woken_);
    }
    next_.clear();
    inPass_ = true;
    for (const Awake& a : awake_) {
        while (!late_.empty() && late_.back().made < a.made) {
            const Awake early = late_.back();
            late_.pop_back();
            PassBall(early);
        }
        PassBall(a);
    }
    while (!late_.empty()) {
        const Awake early = late_.back();
        late_.pop_back();
        PassBall(early);
    }
    inPass_ = false;
    awake_.swap(next_);
}

bool HeadlessGame::RunUntilQuiet(std::uint64_t limit) {
    for (std::uint64_t k = 0; k < limit; ++k) {
        if (rules.inputEnabled || rules.endPosted) return true;
        Tick();
    }
    return rules.inputEnabled || rules.endPosted;
}

void HeadlessGame::MovePointer(int x, int y) {
    pointerX = x;
    pointerY = y;
    rules.PointerMoved(x, y);
}

int HeadlessGame::ClickCell(int column, int row) {
    const BoardPoint p = rules.packing.ColumnRowPosition(column, row);
    MovePointer(p.x + kCellPitch / 2, p.y + kCellPitch / 2);
    const std::size_t group = rules.HoverGroup.size();
    const bool wasEnabled = rules.inputEnabled;
    rules.Click();
    return wasEnabled && !rules.inputEnabled ? static_cast<int>(group) : 0;
}

bool HeadlessGame::LoadBoard(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (text.size() != static_cast<std::size_t>(kCellCount)) return fail("board needs 289 cells");
    bool present[7] = {};
    int distinct = 0;
    for (char c : text) {
        if (c == '.') continue;
        if (c < '0' || c > '6') return fail(std::string("bad cell character '") + c + "'");
        if (!present[c - '0']) ++distinct;
        present[c - '0'] = true;
    }
    if (distinct > rules.packing.ColourCount())
        return fail("more colours than this packing plays with");
    for (DrizzleBall* ball : std::vector<DrizzleBall*>(order_)) DestroyBall(ball);
    rules.ResetState();
    // The miss counters start as a new game of this skill starts them: with every colour.
    rules.coloursInPlay = rules.packing.ColourCount();
    rules.missReload = rules.missesLeft = rules.MissAllowance();
    rules.coloursInPlay = 0;
    for (int colour = 0; colour < 7; ++colour)
        if (present[colour])
            rules.inPlayColours[static_cast<std::size_t>(rules.coloursInPlay++)] = colour;
    for (int i = 0; i < kCellCount; ++i)
        if (text[static_cast<std::size_t>(i)] != '.')
            rules.PlaceBall(i, text[static_cast<std::size_t>(i)] - '0');
    // A quiet board as a restored game starts: no fill, the turn test enables input.
    rules.instantFill = false;
    rules.settleCheck = true;
    return true;
}

std::string HeadlessGame::BoardText() const {
    std::string out;
    for (int row = 0; row < kBoardHeight; ++row) {
        for (int column = 0; column < kBoardWidth; ++column) {
            const DrizzleBall* b =
                rules.cells[static_cast<std::size_t>(column + row * kBoardWidth)];
            out += b ? static_cast<char>('0' + b->colour) : '.';
        }
        out += '\n';
    }
    return out;
}

std::vector<std::vector<int>> HeadlessGame::Groups() {
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < kCellCount; ++i) {
        DrizzleBall* b = rules.cells[static_cast<std::size_t>(i)];
        if (!b || b->visited) continue;
        std::vector<int> group;
        rules.packing.FloodMark(rules.cells, i % kBoardWidth, i / kBoardWidth, b->colour, group);
        groups.push_back(std::move(group));
    }
    for (auto& group : groups) {
        for (int cell : group) rules.cells[static_cast<std::size_t>(cell)]->visited = false;
        std::sort(group.begin(), group.end());
    }
    return groups;
}

int HeadlessGame::ClickLargestGroup() {
    const auto groups = Groups();
    if (groups.empty()) return 0;
    std::size_t pick = 0;
    for (std::size_t k = 1; k < groups.size(); ++k)
        if (groups[k].size() > groups[pick].size()) pick = k;
    const int cell = groups[pick].front();
    return ClickCell(cell % kBoardWidth, cell / kBoardWidth);
}
