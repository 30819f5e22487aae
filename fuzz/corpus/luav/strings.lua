local a = 5; b = 'x5
\"'
c = [==[
long ]] string]==] --[[ block
comment ]]
