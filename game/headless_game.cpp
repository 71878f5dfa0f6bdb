// The headless game: balls in plain memory, the window's tick order without a window.
#include "game/headless_game.h"

#include <algorithm>
#include <iterator>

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
        const auto isBall = [ball](const Awake& a) { return a.ball == ball; };
        std::erase_if(awake_, isBall);
        std::erase_if(woken_, isBall);
        inAwake_[std::size_t(ball->slot)] = 0;
    }
    ball->live = false;
    free_.push_back(ball);
}

void HeadlessGame::BallWoke(DrizzleBall& ball) {
    if (inAwake_[std::size_t(ball.slot)]) return;
    inAwake_[std::size_t(ball.slot)] = 1;
    woken_.push_back({made_[std::size_t(ball.slot)], &ball});
}

void HeadlessGame::MergeWoken() {
    const auto byMade = [](const Awake& a, const Awake& b) { return a.made < b.made; };
    std::sort(woken_.begin(), woken_.end(), byMade);
    merged_.clear();
    std::merge(awake_.begin(), awake_.end(), woken_.begin(), woken_.end(),
               std::back_inserter(merged_), byMade);
    awake_.swap(merged_);
    woken_.clear();
}

int HeadlessGame::CountClimbing(const Cells&) const {
    // A climbing ball is never still, so it is in the pass's list.
    int climbing = 0;
    for (const auto* list : {&awake_, &woken_})
        for (const Awake& a : *list) climbing += a.ball->state == Rising || a.ball->state == Hopping;
    return climbing;
}

void HeadlessGame::PointerPosition(int& x, int& y) {
    x = pointerX;
    y = pointerY;
}

void HeadlessGame::Tick() {
    ++ticks;
    if (!rules.GameTick()) return;
    // Balls are made, destroyed and set going only by the game logic, so nothing joins the
    // list during the pass, and a ball's update changes no other ball. A still, resting
    // ball's update does nothing; it leaves the list until the game logic sets it going.
    if (!woken_.empty()) MergeWoken();
    std::size_t kept = 0;
    for (const Awake& a : awake_) {
        DrizzleBall& ball = *a.ball;
        if (!Still(ball)) rules.UpdateBall(ball);
        if (Still(ball)) {
            inAwake_[std::size_t(ball.slot)] = 0;
        } else {
            awake_[kept++] = a;
        }
    }
    awake_.resize(kept);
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
