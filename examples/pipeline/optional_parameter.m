function value = optional_parameter(p, name, default)
% OPTIONAL_PARAMETER  P.(NAME), or DEFAULT where P has no such field: a
%   struct of parameters made before the parameter existed keeps working
%   as it did.
if isfield(p, name)
  value = p.(name);
else
  value = default;
end
end
