"""Clicks on the square with the real mouse: a cell, the border lines that two
or four cells share, the grid line that belongs to no cell; the readings come
one after another, each once the one before was closed."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import INITIAL_ARRIVAL, ProgramTest, arrival, main  # noqa: E402

# The readings of the cells for the initial date (counts 5 3 0 / 0 0 0 / 2 1 3).
READING = {
    1: "Квадрат 1 ().\r\n5 - Диктатор, самодур.",
    2: "Квадрат 2 (биоэнергия).\r\n3 - Вы хороший экстрасенс.",
    3: "Квадрат 3 (порядочность).\r\n0 - Это очень аккуратный и пунктуальный человек.\r\n"
       "Выделяется среди окружающих своим разговором.",
    4: "Квадрат 4 (здоровье).\r\n0 - Этот человек очень болен\r\n(особенно при расчёте 2)",
    5: "Квадрат 5 (интуиция).\r\n0 - Неоткрытый канал при рождении.\r\n"
       "Эти люди всегда стараются что-то предпринять,\r\nчто-то сделать, всегда в раздумьях,\r\n"
       "в эксперименте, в расчётах. Жизненный опыт\r\nпоказывает  что этим человеком будет\r\n"
       "сделано много ошибок. Этим людям тяжело жить.\r\nВсё что им даётся они пробиваю своей головой.",
    6: "Квадрат 6 (заземлённость).\r\n0 - Человек пришёл в этот мир пролучить профессию,\r\n"
       "физический труд неободим, но он его\r\nне любит.",
    7: "Квадрат 7 (талант).\r\n2 - Это очень сильный знак. Особенно, если\r\nразвить его силу полностью.\r\n"
       "Человек музыкальный. Имеет художественный\r\nвкус, может рисовать.\r\n"
       "Если в расчёте есть 1 и 2, то его эгоизм\r\nбудеть руководить его талантом, он никому\r\n"
       "не нужен. Челоек ходит по лезвию бритвы\r\nнаделён всем - и хорошим, и плохим. Для\r\n"
       "него не будет закрытых дверей. Если будет\r\nпривлекаться к судебной ответственности, то ему\r\n"
       "обязательно помогут выиграть процесс или\r\nвытянут из долговой ямы. С детства нужно\r\n"
       "прививать чувство альтруизма.",
    8: "Квадрат 8 (обязательность).\r\n1 - Человек с развитым чувством ответственности.",
    9: "Квадрат 9 (ум).\r\n3 - Человек умный от природы, всё ему даётся.",
}

# A point of the picture and the cells it selects, in order.
POINTS = [
    ((30, 20), [1]),
    ((0, 0), [1]),
    ((100, 80), [5]),
    ((207, 168), [9]),  # the picture's last pixel
    ((68, 20), [1]),
    ((70, 20), [2]),
    # The grid line x = 69 belongs to no cell of the top row.
    ((69, 0), []),
    ((69, 30), []),
    ((69, 55), []),
    # Shared border lines: both neighbours, the lower-numbered first.
    ((138, 20), [2, 3]),
    ((30, 56), [1, 4]),
    ((69, 80), [4, 5]),
    ((100, 112), [5, 8]),
    ((69, 56), [4, 5]),
    ((200, 112), [6, 9]),
    # Where two shared lines cross: four cells.
    ((138, 56), [2, 3, 5, 6]),
    ((138, 112), [5, 6, 8, 9]),
    ((69, 112), [4, 5, 7, 8]),
]


class CellTest(ProgramTest):
    def test_points_after_a_run(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        for (x, y), cells in POINTS:
            with self.subTest(point=(x, y)):
                z.click_image(x, y)
                self.assertBoxes([READING[c] for c in cells])

    def test_modifiers_count_other_buttons_do_not(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        for modifier in ("shift", "ctrl"):
            with self.subTest(modifier=modifier):
                z.click_image(138, 20, modifier=modifier)
                self.assertBoxes([READING[2], READING[3]])
        for button in (2, 3):
            with self.subTest(button=button):
                z.click_image(138, 56, button=button)
                self.assertBoxes([])

    def test_nothing_before_the_first_run(self):
        z = self.z
        for point in ((30, 20), (138, 56), (207, 168)):
            with self.subTest(point=point):
                z.click_image(*point)
                self.assertBoxes([])

    def test_cells_without_a_reading_and_the_odd_one(self):
        """A cell whose count has no reading shows nothing and the next cell is
        still asked; cell 9 with no nine says only "Косяк"."""
        z = self.z
        z.type_date("011", "11", "1914")  # counts 10 0 0 / 1 0 0 / 0 0 3
        z.run_command()
        z.wait_prihod(arrival(14))
        z.click_image(30, 56)
        self.assertBoxes(["Квадрат 4 (здоровье).\r\n1 - Болеть будет не очень, в основном по старости."])
        z.type_date("1", "1", "2000")  # counts 2 3 0 / 2 0 0 / 0 0 0
        z.run_command()
        z.wait_prihod(arrival(7))
        z.click_image(138, 112)
        self.assertBoxes(["Квадрат 5 (интуиция).\r\n0 - " + READING[5].split("\r\n0 - ", 1)[1],
                          READING[6],
                          "Квадрат 8 (обязательность).\r\n0 - Человек что-то возьмёт и не спешит отдавать.",
                          "Косяк"])
        z.click_image(30, 20)
        self.assertBoxes(["Квадрат 1 ().\r\n2 - Близкий к эгоизму."])


if __name__ == "__main__":
    main()
