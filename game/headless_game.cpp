// The headless game: balls in plain memory, the window's tick order without a window.
#include "game/headless_game.h"

#include <algorithm>

HeadlessGame::HeadlessGame(PackingKind kind, int skill, std::uint32_t seed)
    : rules(PackingOf(kind), *this) {
    random15.Seed(seed * 2u + 1u);
    random31.Seed(seed * 2u + 2u);
    rules.random15 = &random15;
    rules.random31 = &random31;
    rules.skill = skill;
}

DrizzleBall* HeadlessGame::MakeBall(int colour) {
    DrizzleBall* ball;
    if (free_.empty()) {
        ball = &pool_.emplace_back();
    } else {
        ball = free_.back();
        free_.pop_back();
        *ball = DrizzleBall{};
    }
    ball->colour = colour;
    ball->live = true;
    order_.push_back(ball);
    return ball;
}

void HeadlessGame::DestroyBall(DrizzleBall* ball) {
    auto it = std::find(order_.begin(), order_.end(), ball);
    if (it == order_.end()) return;
    order_.erase(it);
    ball->live = false;
    free_.push_back(ball);
}

void HeadlessGame::PointerPosition(int& x, int& y) {
    x = pointerX;
    y = pointerY;
}

void HeadlessGame::Tick() {
    ++ticks;
    if (!rules.GameTick()) return;
    // Balls are made and destroyed only by the game logic, so the list is stable here. A
    // still, resting ball's update does nothing; most balls rest most of the time.
    for (DrizzleBall* ball : order_) {
        if (ball->state == Resting && ball->vx == 0 && ball->vy == 0 && ball->vz == 0) continue;
        rules.UpdateBall(*ball);
    }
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
