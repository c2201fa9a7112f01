// The sequencer: row ticks, speeds, order positions, pattern breaks and
// global volume.
#include "tests/player/player_fixture.h"

namespace {

// The pointer distance counts cells, and a row holds one cell per channel, so the division gives
// the row. A row tick has already moved the pointer on: while row 0 sounds, this gives 1.
uint32_t Row() { return uint32_t((RowPointer - OrderPatterns[OrderPosition]) / Song.ChannelCount); }

// (order position, row the next row tick plays, tick counter) after each tick.
struct Place {
    int order, row, tick;
    bool operator==(const Place& o) const { return order == o.order && row == o.row && tick == o.tick; }
};
// GoogleTest prints a Place through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "(" << p.order << " " << p.row << " " << p.tick << ")";
}
Place Now() { return {OrderPosition, int(Row()), TickCounter}; }

// The patterns are numbered in the order of rows and start without cells, so a test sets just the
// commands it is about.
xm::Module SongModule(std::vector<uint16_t> rows, std::vector<uint8_t> orders) {
    xm::Module m;
    m.channels = 2;
    for (uint16_t r : rows) {
        xm::Pattern p;
        p.rows = r;
        m.patterns.push_back(p);
    }
    m.orders = std::move(orders);
    m.instruments.push_back(xm::SimpleInstrument({1, 2, 3, 4}));
    return m;
}

}  // namespace

TEST_F(PlayerTest, FirstTickPlaysRowZeroOfPositionZero) {
    xm::Module m = SongModule({4, 4}, {1, 0});
    // The restart position must not affect the start: play begins at order position 0 all the
    // same.
    m.restart = 1;
    m.speed = 6;
    Start(m);
    EXPECT_EQ(Now(), (Place{0, 1, 6}));
    EXPECT_EQ(RowsLeft, 4);
    int rowTicks = 0;
    for (int call = 2; call <= 13; ++call) {
        uint8_t before = RowsLeft;
        PlayerTick();
        // RowsLeft changes on row ticks alone. Start played call 1, so at speed 6 the next ones
        // are calls 7 and 13.
        if (RowsLeft != before) {
            ++rowTicks;
            EXPECT_TRUE(call == 7 || call == 13) << call;
        }
    }
    EXPECT_EQ(rowTicks, 2);
}

TEST_F(PlayerTest, SpeedCommands) {
    struct Case {
        uint8_t param;
        int ticksPerRow;
    };
    // 0x1F is the highest parameter here that sets the speed. 0x20 is a tempo, so the row keeps
    // the module's 6 ticks, and 0 gives 256.
    for (Case c : {Case{3, 3}, Case{0x20, 6}, Case{0x1F, 31}, Case{0, 256}}) {
        SCOPED_TRACE(int(c.param));
        xm::Module m = SongModule({8}, {0});
        m.Set(0, 0, 1, {0, 0, 0, 0x0F, c.param});
        Start(m);
        int ticks = 1;
        while (Row() == 1) {
            PlayerTick();
            ++ticks;
        }
        // The loop also counts the tick that plays row 1. At speed 3 it stops with ticks at 4, and
        // row 0 had 3.
        EXPECT_EQ(ticks - 1, c.ticksPerRow) << "ticks of row 0";
        render::End();
    }
}

TEST_F(PlayerTest, PatternBreaks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> orders;
        size_t pattern;                                    // holds the breaks on row 0
        // The parameter is a plain number: 40 lies past the 32 rows of pattern 2, while its hex
        // digits 28 read as decimal would name a row that exists.
        std::vector<std::pair<uint32_t, uint8_t>> breaks;  // channel, parameter
        uint8_t restart;
        // Pattern 0 takes 2 rows x 2 ticks = 4, so 4 more ticks reach row 0 of position 1.
        int ticksBefore;  // ticks after the first until that row tick
        Place after;      // after that row tick
    };
    // Patterns: 0 has 2 rows, 1 has 64, 2 has 32; speed 2.
    const Case cases[] = {
        {"to row 5 of the next position", {0, 1}, 0, {{0, 5}}, 0, 0, {1, 5, 2}},
        {"a row beyond the pattern goes to 0", {0, 2}, 0, {{0, 40}}, 0, 0, {1, 0, 2}},
        {"the last one's row wins, one advance", {0, 1, 2}, 0, {{0, 3}, {1, 7}}, 0, 0, {1, 7, 2}},
        {"on the last position: the restart", {0, 1}, 1, {{0, 2}}, 1, 4, {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xm::Module m = SongModule({2, 64, 32}, c.orders);
        m.restart = c.restart;
        m.speed = 2;
        for (auto [channel, param] : c.breaks) m.Set(c.pattern, 0, channel, {0, 0, 0, 0x0D, param});
        Start(m);
        for (int i = 0; i < c.ticksBefore; ++i) PlayerTick();
        EXPECT_EQ(Now(), c.after);
        render::End();
    }
}

// After the jump 59 rows are left, 5 to 63. A count still at 64 would run past the pattern, a
// smaller one would leave it early.
TEST_F(PlayerTest, BreakIntoSixtyFourRowsPlaysOnToTheEnd) {
    xm::Module m = SongModule({2, 64}, {0, 1, 1});
    m.speed = 1;
    m.Set(0, 0, 0, {0, 0, 0, 0x0D, 5});
    Start(m);
    EXPECT_EQ(Now(), (Place{1, 5, 1}));
    for (int row = 5; row <= 63; ++row) {
        PlayerTick();
        // After row 63 the place is row 64 of the same position: the order advances only on the
        // next row tick.
        ASSERT_EQ(Now(), (Place{1, row + 1, 1})) << row;
    }
    PlayerTick();
    EXPECT_EQ(Now(), (Place{2, 1, 1})) << "then row 0 of the next position";
}

// One-row patterns at speed 1 make every tick a new position.
TEST_F(PlayerTest, WrapsToTheRestartPosition) {
    xm::Module m = SongModule({1, 1, 1}, {0, 1, 2});
    m.speed = 1;
    m.restart = 1;
    Start(m);
    std::vector<int> orders{OrderPosition};
    for (int i = 0; i < 6; ++i) {
        PlayerTick();
        orders.push_back(OrderPosition);
    }
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 2, 1, 2, 1, 2}));
}

TEST_F(PlayerTest, GlobalVolumeReachesLaterChannelsFirst) {
    xm::Module m = SongModule({4}, {0});
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 0, 1, {49, 1, 0, 0, 0});
    m.Set(0, 1, 0, {0, 0, 0, 0, 0});
    // 0x50 is 80, above the limit of 64. The volume was 64 already, so an unlimited value would
    // show.
    m.Set(0, 1, 1, {0, 0, 0, 0x10, 0x50});
    m.Set(0, 2, 0, {0, 0, 0, 0x10, 0x10});
    m.speed = 1;
    Start(m);
    EXPECT_EQ(Channels[0].leftGain, 64u * 7);
    PlayerTick();  // row 1: 0x50 -> 64 on channel 1
    EXPECT_EQ(Song.GlobalVolume, 64);
    PlayerTick();  // row 2: 16 on channel 0 reaches channel 0 and 1 now
    EXPECT_EQ(Song.GlobalVolume, 16);
    EXPECT_EQ(Channels[0].leftGain, 16u * 7);
    EXPECT_EQ(Channels[1].leftGain, 16u * 7);
}

// At speed 2 the second tick plays no row, so the new gain shows that gains are worked out again
// between rows too.
TEST_F(PlayerTest, GlobalVolumeSetOnALaterChannelReachesEarlierOnesNextTick) {
    xm::Module m = SongModule({4}, {0});
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 0, 1, {0, 0, 0, 0x10, 0x20});
    m.speed = 2;
    Start(m);
    EXPECT_EQ(Channels[0].leftGain, 64u * 7) << "channel 0 was done before the command";
    PlayerTick();
    EXPECT_EQ(Channels[0].leftGain, 32u * 7);
}
