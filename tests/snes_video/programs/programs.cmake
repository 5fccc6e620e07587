# The picture programs: picture_program(NAME SOURCE [SYMBOL=VALUE...]).
picture_program(mode1 mode1.s)
