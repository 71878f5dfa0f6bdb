// The turn logic: the game tick with its release, burst, launch and end-of-turn steps, the
// balls' motion, hover and click, misses, colours and score.
#include "game/rules.h"

#include <algorithm>
#include <cmath>

namespace {

// A velocity component at or below this counts as zero: UpdateBall moves a ball only when some
// component exceeds it.
constexpr double kStill = 0.000001;

int Sign(int v) {
    return (v > 0) - (v < 0);
}

int RowOf(int cell) {
    return cell / kBoardWidth;
}

}  // namespace

// The two generators get different seeds from one seed, with unsigned wrap-around: seed 5 gives 11
// and 12.
void SeedGameGenerators(std::uint32_t seed, RandomGenerator& random15, RandomGenerator& random31) {
    random15.Seed(seed * 2u + 1u);
    random31.Seed(seed * 2u + 2u);
}

DrizzleRules::DrizzleRules(const DrizzlePacking& p, DrizzleHost& h)
    : random15(&Random15()), random31(&Random31()), packing(p), host(h) {}

// ---- Lists -------------------------------------------------------------------------------

template <class List>
void DrizzleRules::ShuffleList(List& list) {
    // Leaves an empty list alone, which also keeps `% n` from dividing by zero.
    if (list.empty()) return;
    const std::uint32_t n = static_cast<std::uint32_t>(list.size());
    // Each non-empty list costs exactly 2 * kShuffleSwaps draws from random31, whatever its
    // length. A replayed game therefore draws the same sequence given the same lists.
    for (int k = 0; k < kShuffleSwaps; ++k) {
        const std::uint32_t i = random31->Next() % n;
        const std::uint32_t j = random31->Next() % n;
        std::swap(list[i], list[j]);
    }
}

void DrizzleRules::Shuffle(std::vector<int>& list) {
    ShuffleList(list);
}
void DrizzleRules::Shuffle(std::deque<int>& list) {
    ShuffleList(list);
}

// Groups the cells by row and shuffles within each row only, so rows keep their top-to-bottom
// order among themselves.
template <class List>
void DrizzleRules::OrderListByRows(List& list) {
    // After each burst the whole board's cells are ordered so: the work goes on a plain array,
    // and the draws' remainders by the row's length are taken without a division
    // (x mod n = ((2^64 / n + 1) * x mod 2^64) * n / 2^64, exact for 32-bit x and n).
    rowScratch_.assign(list.begin(), list.end());
    std::vector<int>& cells = rowScratch_;
    // The lists a collapse and a batch order are made ascending.
    if (!std::is_sorted(cells.begin(), cells.end())) std::sort(cells.begin(), cells.end());
    std::size_t start = 0;
    while (start < cells.size()) {
        std::size_t end = start + 1;
        while (end < cells.size() && RowOf(cells[end]) == RowOf(cells[start])) ++end;
        const std::uint32_t n = static_cast<std::uint32_t>(end - start);
        // Two balls of one row keep their order: left first.
        if (n > 2) {
            // With n at least 3, ~0 / n + 1 cannot wrap around to zero.
            const std::uint64_t inverse = ~std::uint64_t{0} / n + 1;
            const auto mod = [&](std::uint32_t x) {
                return static_cast<std::uint32_t>(
                    (static_cast<unsigned __int128>(inverse * x) * n) >> 64);
            };
            int* row = cells.data() + start;
            for (std::uint32_t k = 0; k < n; ++k) {
                // A row of n cells always costs 2 * n draws from random15, even when f equals g
                // and nothing is swapped.
                const std::uint32_t f = mod(random15->Next());
                const std::uint32_t g = mod(random15->Next());
                if (f != g) std::swap(row[f], row[g]);
            }
        }
        start = end;
    }
    // The list keeps its length; only the order of its cells changes.
    std::copy(cells.begin(), cells.end(), list.begin());
}

void DrizzleRules::OrderByRows(std::vector<int>& list) {
    OrderListByRows(list);
}
void DrizzleRules::OrderByRows(std::deque<int>& list) {
    OrderListByRows(list);
}

// ---- Board state -------------------------------------------------------------------------

bool DrizzleRules::AnyMoving() const {
    return host.AnyMoving(cells);
}

// Waiting and HexWaiting balls count as moving, so a board is only still when every ball is
// Resting.
bool DrizzleHost::AnyMoving(const Cells& cells) const {
    for (const DrizzleBall* b : cells)
        if (b && b->state != Resting) return true;
    return false;
}

bool DrizzleRules::AtRest() const {
    // Pending releases, bursts or launches mean the turn is not over.
    if (!RiseList.empty() || !BurstQueue.empty() || !LaunchCells.empty()) return false;
    // The end-of-turn test acts only on these; with no launch or burst left it returns early
    // unless one is set.
    const bool endOfTurnWaits = (settleCheck || quitRequested || refillPending) && !instantFill &&
                                finaleCounter == 0 && !endPosted;
    if (endOfTurnWaits) return false;
    return !AnyMoving();
}

bool DrizzleRules::BoardEmpty() const {
    for (const DrizzleBall* b : cells)
        if (b) return false;
    return true;
}

// The ball starts at rest in the centre of its cell, with no velocity and the resting look.
DrizzleBall* DrizzleRules::PlaceBall(int cell, int colour) {
    DrizzleBall* ball = host.MakeBall(colour);
    ball->colour = colour;
    ball->state = Resting;
    const BoardPoint p = packing.CellPosition(cell);
    ball->x = p.x;
    ball->y = p.y;
    ball->z = 0;
    ball->vx = ball->vy = ball->vz = 0;
    ball->targetCell = cell;
    cells[static_cast<std::size_t>(cell)] = ball;
    SetLook(*ball, kRestFrame, 0);
    return ball;
}

// Only the pointers are cleared, so balls must be destroyed before this, as NewGame does.
// instantFill starts true, so the first launch steps fill the whole board at once.
void DrizzleRules::ResetState() {
    score = bonus = 0;
    finaleCounter = 0;
    endPosted = quitRequested = saveAndLeave = closeAllowed = false;
    inputEnabled = collapsePending = refillPending = overflow = settleCheck = false;
    instantFill = true;
    lastLaunchColumn = -1;
    hoveredCell = -1;
    burstDelay = 2;
    burstCountdown = 0;
    launchCountdown = 0;
    LaunchCells.clear();
    LaunchColours.clear();
    HoverGroup.clear();
    BurstQueue.clear();
    RiseList.clear();
    cells.fill(nullptr);
}

// The miss allowance is taken after coloursInPlay equals ColourCount, so no dropped colour lowers
// it. The cell shuffle draws from random31 before the colour shuffle does.
void DrizzleRules::StartNewGame() {
    coloursInPlay = packing.ColourCount();
    missReload = missesLeft = MissAllowance();
    host.ShowMisses();
    for (int s = 0; s < coloursInPlay; ++s) inPlayColours[static_cast<std::size_t>(s)] = s;
    LaunchCells.clear();
    for (int i = 0; i < kCellCount; ++i) LaunchCells.push_back(i);
    Shuffle(LaunchCells);
    LaunchColours.clear();
    // Colours are dealt round-robin before shuffling: 7 cells with 3 colours give 0,1,2,0,1,2,0.
    for (int k = 0; k < kCellCount; ++k) LaunchColours.push_back(k % coloursInPlay);
    Shuffle(LaunchColours);
    cells.fill(nullptr);
    // Once the fill settles, the end-of-turn test enables input.
    settleCheck = true;
}

void DrizzleRules::NewGame() {
    for (DrizzleBall*& b : cells) {
        if (b) host.DestroyBall(b);
        b = nullptr;
    }
    ResetState();
    StartNewGame();
    host.ShowScore();
}

// ---- The game tick -----------------------------------------------------------------------

bool DrizzleRules::GameTick() {
    // Runs in a fixed order: release, burst, launch, end-of-turn. When a burst step announces the
    // end, the tick stops there and returns true. Otherwise it returns false only when the
    // end-of-turn test starts the finale.
    if (!RiseList.empty()) ReleaseStep();
    if (!BurstQueue.empty() && !BurstStep()) return true;
    if (!LaunchCells.empty()) LaunchStep();
    return !EndOfTurnTest();
}

int DrizzleHost::CountClimbing(const Cells& cells) const {
    int climbing = 0;
    for (const DrizzleBall* b : cells)
        if (b && (b->state == Rising || b->state == Hopping)) ++climbing;
    return climbing;
}

void DrizzleRules::ReleaseStep() {
    // Counted once: a release only makes a ball wait, and a climbing ball it stops counts out.
    int climbing = host.CountClimbing(cells);
    for (int k = 0; k < kMostReleases && !RiseList.empty(); ++k) {
        // At the cap the remaining iterations release nothing this tick, and the list waits for a
        // later tick.
        if (climbing >= kMostClimbing) continue;
        const int i = RiseList.front();
        RiseList.pop_front();
        // A queued cell may have been emptied meanwhile; its entry is still used up.
        if (DrizzleBall* b = cells[static_cast<std::size_t>(i)]) {
            if (b->state == Rising || b->state == Hopping) --climbing;
            b->tickCounter = 0;
            b->state = packing.ClimbsByHops() ? HexWaiting : Waiting;
            host.BallWoke(*b);
        }
    }
    // A drained list with no batch owed asks for the end-of-turn check.
    if (RiseList.empty() && !refillPending) settleCheck = true;
}

bool DrizzleRules::BurstStep() {
    // A countdown of 2 makes the first two calls return. The third bursts, so a ball bursts every
    // burstDelay + 1 ticks.
    const int c = burstCountdown--;
    if (c > 0) return true;
    const int i = BurstQueue.front();
    BurstQueue.pop_front();
    // In the finale the counter starts at 1. Four balls burst (t = 1 to 4), then at t = 5 the end
    // is announced and that cell goes back to the queue's front. Bursting resumes on later steps.
    if (finaleCounter != 0) {
        const int t = finaleCounter++;
        if (t > 4 && !endPosted) {
            AnnounceEnd();
            BurstQueue.push_front(i);
            return false;
        }
    }
    DrizzleBall*& cell = cells[static_cast<std::size_t>(i)];
    if (cell) host.BallBursting(*cell);
    // Only bursts outside the finale score and play the burst sound.
    if (finaleCounter == 0) {
        UpdateScore(ScoreEvent::Burst);
        host.PlaySound(kBurstSound, true);
    }
    // The queued cell may be empty. Only a real ball is destroyed and counted.
    if (cell) {
        host.DestroyBall(cell);
        cell = nullptr;
        ++bursts;
        host.CellEmptied(i);
    }
    if (BurstQueue.empty()) {
        DropClearedColours();
        if (coloursInPlay == 0 && !endPosted) {
            // A miss that ran the counter out may have burst the last balls: the board-clear
            // bonus the end-of-turn test would give is due now, so that the result, which the
            // announcement opens, already holds the final score.
            if (refillPending) {
                refillPending = false;
                score = AddScore(score, kBoardClearBonus);
                bonus = AddScore(bonus, kBoardClearBonus);
                UpdateScore(ScoreEvent::Refresh);
            }
            AnnounceEnd();
            return false;
        }
    }
    // After a click's last burst, every remaining ball is queued to be released upward, row by
    // row.
    if (collapsePending && BurstQueue.empty()) {
        RiseList.clear();
        for (int k = 0; k < kCellCount; ++k)
            if (cells[static_cast<std::size_t>(k)]) RiseList.push_back(k);
        OrderByRows(RiseList);
    }
    burstCountdown = burstDelay;
    return true;
}

void DrizzleRules::LaunchStep() {
    // Fires when the countdown is 0, then waits kLaunchReload + 1 ticks until the next launch.
    const int c = launchCountdown--;
    if (c != 0) return;
    // During instant fill, up to kMostInstantLaunches balls go out per step; otherwise only one.
    for (int k = 0;; ++k) {
        const int i = LaunchCells.front();
        LaunchCells.pop_front();
        const int column = i % kBoardWidth;
        // Outside instant fill, two launches in a row never share a column. The cell returns to
        // the front, and the cleared column memory lets it go on the next step.
        if (column == lastLaunchColumn && !instantFill) {
            LaunchCells.push_front(i);
            lastLaunchColumn = -1;
            break;
        }
        lastLaunchColumn = column;
        int slot;
        // The dealt colours are used first. Once they run out, as they do for refill batches,
        // colours are drawn from random15 among those still in play.
        if (!LaunchColours.empty()) {
            slot = LaunchColours.front();
            LaunchColours.pop_front();
        } else {
            slot = static_cast<int>(random15->Next() % static_cast<std::uint32_t>(coloursInPlay));
        }
        // A slot indexes inPlayColours, so a dropped colour never comes back.
        const int colour = inPlayColours[static_cast<std::size_t>(slot)];
        DrizzleBall* ball = host.MakeBall(colour);
        ball->colour = colour;
        cells[static_cast<std::size_t>(i)] = ball;
        const BoardPoint p = packing.CellPosition(i);
        ball->x = p.x;
        // An instant-fill ball appears at its own height; others fly up from the board's bottom
        // edge.
        ball->y = instantFill ? p.y : packing.BoardBottom();
        ball->z = 0;
        SendToCell(*ball, kFlightSpeed, i, -1);
        ball->state = Flying;
        SetLook(*ball, 0, kNewBallFrameRate);
        ++launches;
        // The sound plays whenever the count of cells still to launch is a multiple of
        // kLaunchesPerSound.
        if (LaunchCells.size() % kLaunchesPerSound == 0) host.PlaySound(kLaunchSound, false);
        if (!instantFill) break;
        if (!(k + 1 < kMostInstantLaunches && !LaunchCells.empty())) break;
    }
    launchCountdown = kLaunchReload;
    // Instant fill ends for good once the list empties. A pending batch, now fully launched,
    // becomes a settle check.
    if (LaunchCells.empty()) {
        instantFill = false;
        if (refillPending) {
            refillPending = false;
            settleCheck = true;
        }
    }
}

bool DrizzleRules::EndOfTurnTest() {
    // Once the end is announced the result is on its way; nothing may change the score.
    if (!(settleCheck || quitRequested || refillPending) || instantFill || finaleCounter != 0 ||
        !LaunchCells.empty() || !BurstQueue.empty() || endPosted)
        return false;
    const bool moving = AnyMoving();
    const bool empty = BoardEmpty();
    // Overflow and an empty board are both handled before the motion test. Either one starts the
    // finale while balls may still move.
    if (overflow) {
        ++finaleCounter;
        StartFinale();
        return true;
    }
    if (empty) {
        bonus = AddScore(bonus, kBoardClearBonus);
        score = AddScore(score, kBoardClearBonus);
        UpdateScore(ScoreEvent::Refresh);
        ++finaleCounter;
        StartFinale();
        return true;
    }
    // Saving, input and batches all wait until every ball is Resting.
    if (moving) return false;
    // Only a quiet board is saved: balls still to be released up after a burst, or a batch
    // the misses have earned, belong to the turn, which runs on until they are done.
    if (quitRequested && RiseList.empty() && !refillPending) {
        quitRequested = false;
        saveAndLeave = true;
        host.PostKeyPress();
        closeAllowed = true;
        return false;
    }
    // Input comes back once per settle check.
    if (settleCheck) {
        settleCheck = false;
        EnableInput();
    }
    // The batch is built only after every release has been done. refillPending stays set until
    // LaunchStep empties the new list.
    if (refillPending && RiseList.empty()) BuildBatch();
    return false;
}

// Takes the first n empty cells in index order, then row-orders them. The scan counts every cell
// it visits, and overflow is set whenever it reaches the board's last cell. This happens even when
// the n-th empty cell is that last one.
void DrizzleRules::BuildBatch() {
    LaunchCells.clear();
    LaunchColours.clear();
    const int n = packing.RefillCount(coloursInPlay);
    int taken = 0, m = 0;
    for (; taken < n && m < kCellCount; ++m) {
        if (!cells[static_cast<std::size_t>(m)]) {
            LaunchCells.push_back(m);
            ++taken;
        }
    }
    OrderByRows(LaunchCells);
    if (m == kCellCount) overflow = true;
    ++batches;
}

// Sets the flag that blocks any further score change, then notifies the host with a key press.
void DrizzleRules::AnnounceEnd() {
    endPosted = true;
    host.PostKeyPress();
}

// ---- Motion ------------------------------------------------------------------------------

void DrizzleRules::AimVelocity(int x, int y, int tx, int ty, double speed, double& vx, double& vy) {
    // Splits `speed` along the line to the target. From (0,0) to (3,4) at speed 5 the slope is
    // 4/3, vx = sqrt(25 / (25/9)) = 3 and vy = 3 * 4/3 = 4. Equal x gives a straight vertical
    // move.
    const int dy = ty - y;
    if (x == tx) {
        vx = 0;
        vy = speed * Sign(dy);
        return;
    }
    const double slope = std::fabs(static_cast<double>(dy) / (tx - x));
    vx = std::sqrt(speed * speed / (slope * slope + 1)) * Sign(tx - x);
    vy = std::fabs(vx) * slope * Sign(dy);
}

// The slot moves to the target at once, before the flight, so the target counts as taken while the
// ball travels. A target equal to `from` changes nothing.
void DrizzleRules::SendToCell(DrizzleBall& ball, double speed, int target, int from) {
    if (target == from) return;
    ball.targetCell = target;
    const BoardPoint t = packing.CellPosition(target);
    AimVelocity(static_cast<int>(ball.x), static_cast<int>(ball.y), t.x, t.y, speed, ball.vx,
                ball.vy);
    if (from != -1) {
        cells[static_cast<std::size_t>(target)] = cells[static_cast<std::size_t>(from)];
        cells[static_cast<std::size_t>(from)] = nullptr;
        host.CellEmptied(from);
    }
}

void DrizzleRules::HexClimb(DrizzleBall& ball) {
    // A hop-climbing packing's IsFree is "the neighbour cell is on the board and empty"; the
    // ball's cell is found once, not once a direction: every waiting ball asks this each tick.
    const int i = packing.CellAt(ball.x, ball.y);
    const auto isFree = [&](int direction) {
        const int n = packing.NeighbourIndex(i, direction);
        return n >= 0 && n < kCellCount && !cells[static_cast<std::size_t>(n)];
    };
    const bool upRight = isFree(kUpRight);
    // Three free cells allow a jump two rows up at double speed. Otherwise up-right is tried
    // before up-left. With none free, the ball stays HexWaiting and counts toward its limit.
    if (upRight && isFree(kUpLeft) && isFree(kTwoRowsUp)) {
        SendToCell(ball, 2 * kFlightSpeed, packing.NeighbourIndex(i, kTwoRowsUp), i);
        ball.state = Hopping;
    } else if (upRight) {
        ball.state = Hopping;
        SendToCell(ball, kFlightSpeed, packing.NeighbourIndex(i, kUpRight), i);
    } else if (isFree(kUpLeft)) {
        ball.state = Hopping;
        SendToCell(ball, kFlightSpeed, packing.NeighbourIndex(i, kUpLeft), i);
    }
}

bool DrizzleRules::FreeAbove(const DrizzleBall& b, int cell) const {
    // The straight climbers' IsFree upward is "the cell above the ball's is on the board and
    // empty": with the ball's cell already found, every waiting ball's look each tick costs a
    // load, not a second search for its cell.
    if (packing.ClimbsByHops()) return packing.IsFree(cells, b.x, b.y, kUp);
    const int above = cell - kBoardWidth;
    return above >= 0 && above < kCellCount && !cells[static_cast<std::size_t>(above)];
}

void DrizzleRules::UpdateBall(DrizzleBall& b) {
    switch (b.state) {
        case Flying:
        case Hopping: {
            b.tickCounter = 0;
            const BoardPoint t = packing.CellPosition(b.targetCell);
            const double nx = b.x + b.vx, ny = b.y + b.vy;
            const double before = (b.x - t.x) * (b.x - t.x) + (b.y - t.y) * (b.y - t.y);
            const double after = (nx - t.x) * (nx - t.x) + (ny - t.y) * (ny - t.y);
            // When the next step would not bring the ball closer, it snaps onto the target. A hop
            // then waits to hop again; a flight comes to rest.
            if (before <= after) {
                b.x = t.x;
                b.y = t.y;
                b.vx = b.vy = b.vz = 0;
                b.state = b.state == Hopping ? HexWaiting : Resting;
            }
            break;
        }
        case HexWaiting:
            // After kWaitingLimit ticks without a free cell the ball gives up and rests.
            if (++b.tickCounter > kWaitingLimit) {
                b.state = Resting;
            } else {
                HexClimb(b);
            }
            break;
        case Rising: {
            b.tickCounter = 0;
            const int rowTop = packing.RowTop(static_cast<int>(b.x), static_cast<int>(b.y));
            const double nextY = b.y + b.vy;
            // With vy = -kFlightSpeed, the ball keeps rising while more than one step remains to
            // its row's top. It then snaps there and falls through, so it looks for a free cell
            // above on the same tick.
            if ((b.y - rowTop) > (b.y - nextY)) break;
            b.state = Waiting;
            b.vx = b.vy = b.vz = 0;
            b.y = rowTop;
            [[fallthrough]];
        }
        case Waiting:
            if (++b.tickCounter > kWaitingLimit) {
                b.state = Resting;
            } else if (const int i = packing.CellAt(b.x, b.y); FreeAbove(b, i)) {
                b.state = Rising;
                b.vy = -kFlightSpeed;
                // The slot moves up a row at once. Queued bursts follow the ball, so a burst still
                // hits the ball where it now is.
                cells[static_cast<std::size_t>(i - kBoardWidth)] =
                    cells[static_cast<std::size_t>(i)];
                cells[static_cast<std::size_t>(i)] = nullptr;
                b.y -= kFlightSpeed;
                for (int& entry : BurstQueue)
                    if (entry == i) entry = i - kBoardWidth;
                host.CellEmptied(i);
            }
            break;
        default:
            break;
    }
    // Stopped balls skip the position update.
    if (std::fabs(b.vx) > kStill || std::fabs(b.vy) > kStill || std::fabs(b.vz) > kStill) {
        b.x += b.vx;
        b.y += b.vy;
        b.z += b.vz;
    }
}

// ---- Hover and click ---------------------------------------------------------------------

void DrizzleRules::SetLook(DrizzleBall& ball, int frame, int framesPerSecond) {
    ball.lookFrame = frame;
    ball.lookRate = framesPerSecond;
    host.BallLookChanged(ball);
}

// Highlighting stops any motion the ball had.
void DrizzleRules::Highlight(DrizzleBall& ball) {
    ball.state = Resting;
    ball.vx = ball.vy = ball.vz = 0;
    SetLook(ball, kHighlightFrame, 0);
}

void DrizzleRules::Unhighlight(DrizzleBall& ball) {
    ball.state = Resting;
    ball.vx = ball.vy = ball.vz = 0;
    SetLook(ball, kRestFrame, 0);
}

void DrizzleRules::PointerMoved(int x, int y) {
    if (!inputEnabled) return;
    const int i = packing.CellAt(x, y);
    // Only points strictly inside the board's edges hover a cell; anything else clears the
    // highlight.
    const bool overBoard = packing.BoardLeft() < x && x < packing.BoardRight() &&
                           packing.BoardTop() < y && y < packing.BoardBottom();
    HoverCell(overBoard ? i : -1);
}

void DrizzleRules::HoverCell(int i) {
    if (!inputEnabled) return;
    if (i >= 0 && i < kCellCount && cells[static_cast<std::size_t>(i)]) {
        // Hovering the same cell again with a group shown skips the flood.
        if (i == hoveredCell && !HoverGroup.empty()) return;
        search_.clear();
        packing.FloodMark(cells, i % kBoardWidth, i / kBoardWidth,
                          cells[static_cast<std::size_t>(i)]->colour, search_);
        // Sorted, the found group compares element by element with the current one. Highlights
        // change only when the group differs.
        std::sort(search_.begin(), search_.end());
        if (search_ != HoverGroup) {
            for (int cell : HoverGroup)
                if (DrizzleBall* b = cells[static_cast<std::size_t>(cell)]) Unhighlight(*b);
            HoverGroup = search_;
            for (int cell : HoverGroup) Highlight(*cells[static_cast<std::size_t>(cell)]);
        }
        // Clears the visited mark on each found ball, so the next FloodMark starts unmarked.
        for (int cell : search_) cells[static_cast<std::size_t>(cell)]->visited = false;
        search_.clear();
        hoveredCell = i;
    } else if (!HoverGroup.empty()) {
        for (int cell : HoverGroup)
            if (DrizzleBall* b = cells[static_cast<std::size_t>(cell)]) Unhighlight(*b);
        HoverGroup.clear();
    }
}

void DrizzleRules::Click() {
    // A click needs a hovered group and enabled input. It is ignored while any ball is still
    // flying.
    if (HoverGroup.empty() || !inputEnabled) return;
    for (const DrizzleBall* b : cells)
        if (b && b->state == Flying) return;
    BurstQueue.assign(HoverGroup.begin(), HoverGroup.end());
    OrderByRows(BurstQueue);
    UpdateScore(ScoreEvent::Click);
    HoverGroup.clear();
    collapsePending = true;
    // A group of one or two balls still bursts, but also counts as a miss.
    if (BurstQueue.size() <= 2) Miss();
    inputEnabled = false;
}

void DrizzleRules::EnableInput() {
    inputEnabled = true;
    // Forgetting the hovered cell makes the HoverCell calls below flood the group afresh.
    hoveredCell = -1;
    // The highlight follows whichever of pointer and keyboard cursor was used last.
    if (const int cursor = host.CursorCell(); cursor >= 0) {
        HoverCell(cursor);
    } else {
        int x = -1, y = -1;
        host.PointerPosition(x, y);
        PointerMoved(x, y);
    }
    host.ShowMisses();
}

// ---- Misses, colours, score, the end -----------------------------------------------------

void DrizzleRules::Miss() {
    // A counter at or below zero (a saved game may hold one) has run out as well.
    if (--missesLeft > 0) return;
    // Each refill shortens the next count by one. At allowance 4 the counts run 4, 3, 2, 1, then
    // back to the allowance.
    refillPending = true;
    if (--missReload < 1) missReload = MissAllowance();
    missesLeft = missReload;
}

int DrizzleRules::MissAllowance() const {
    int base = 4;
    if (skill == Expert) base = 2;
    if (skill == Master) base = 1;
    // The base is 4 for any skill other than Expert or Master. It drops by one per colour cleared,
    // never below 1: Expert with one colour cleared allows 1 miss.
    return std::max(1, base - (packing.ColourCount() - coloursInPlay));
}

void DrizzleRules::DropClearedColours() {
    unsigned present = 0;
    for (const DrizzleBall* b : cells)
        if (b && b->colour >= 0 && b->colour < 32) present |= 1u << b->colour;
    for (int s = 0; s < coloursInPlay;) {
        const int colour = inPlayColours[static_cast<std::size_t>(s)];
        if (colour >= 0 && colour < 32 && (present & (1u << colour))) {
            ++s;
            continue;
        }
        // The last in-play colour moves into slot s. s does not advance, so the moved colour is
        // checked next.
        --coloursInPlay;
        if (finaleCounter == 0) {
            // The award grows with each colour cleared: with 5 colours, the first costs 1 *
            // kColourBonus and the second 2 * kColourBonus.
            const int award = (packing.ColourCount() - coloursInPlay) * kColourBonus;
            score = AddScore(score, award);
            bonus = AddScore(bonus, award);
            UpdateScore(ScoreEvent::Refresh);
        }
        inPlayColours[static_cast<std::size_t>(s)] =
            inPlayColours[static_cast<std::size_t>(coloursInPlay)];
    }
}

void DrizzleRules::UpdateScore(ScoreEvent event) {
    switch (event) {
        // A click only resets the multiplier and does not refresh the shown score.
        case ScoreEvent::Click:
            burstMultiplier = 1;
            return;
        case ScoreEvent::Burst:
            // A group's n-th burst is worth 10 * n, so four balls give 10 + 20 + 30 + 40 = 100.
            score = AddScore(score, std::int64_t{10} * burstMultiplier);
            ++burstMultiplier;
            break;
        case ScoreEvent::Refresh:
            break;
    }
    host.ShowScore();
}

// Stops every ball, snaps it onto its cell and queues it. The queue is shuffled with random31, and
// the bursts then run at twice the previous delay: a delay of 2 becomes 4. The first burst comes
// on the next burst step.
void DrizzleRules::StartFinale() {
    settleCheck = false;
    BurstQueue.clear();
    for (int i = 0; i < kCellCount; ++i) {
        DrizzleBall* b = cells[static_cast<std::size_t>(i)];
        if (!b) continue;
        BurstQueue.push_back(i);
        b->state = Resting;
        b->vx = b->vy = b->vz = 0;
        const BoardPoint p = packing.CellPosition(i);
        b->x = p.x;
        b->y = p.y;
        SetLook(*b, kRestFrame, 0);
    }
    Shuffle(BurstQueue);
    burstDelay *= 2;
    burstCountdown = 0;
    // With no ball left to burst the sequence would never reach its announcement.
    if (BurstQueue.empty() && !endPosted) AnnounceEnd();
}
