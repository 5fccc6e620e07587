# The test programs: snes_program(NAME SOURCE MAP [SYMBOL=VALUE...]).
snes_program(cpu_groups cpu_groups.s lorom)
snes_program(backdrop backdrop.s lorom)
snes_program(backdrop_pal backdrop.s lorom HEADER_REGION=2)
