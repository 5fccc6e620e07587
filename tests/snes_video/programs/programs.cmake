# The picture programs: picture_program(NAME SOURCE [SYMBOL=VALUE...]).
picture_program(mode1 mode1.s)
picture_program(mode0 mode0.s)
picture_program(sprites sprites.s)
picture_program(tiles16 tiles16.s)
picture_program(mode7 mode7.s)
picture_program(brightness brightness.s)
picture_program(windows windows.s)
